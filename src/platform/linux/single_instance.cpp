/*
 * Settles which copy of the program runs as the first one, using a file lock and a Unix stream
 * socket in one private folder. Holding the lock decides the role; the socket only carries
 * messages. The copy that gets the lock binds the socket and, once start is called, a thread
 * accepts peers, reads and decodes each message, confirms it with one byte and runs the callback.
 * A copy that finds the lock taken encodes its own arguments and waits for that byte. Reader and
 * writer share the byte layout of encode_handover and decode_handover, so the two must change
 * together.
 */
#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vaxel::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "VXSI1";
constexpr std::size_t kMaxMessage = 1 << 20;  // a command line is far smaller
// Checked before the argument vector is resized, so a bogus count cannot demand a huge allocation.
constexpr std::size_t kMaxArgs = 4096;
// Bounds the retries of the connect loop as well as single socket reads and writes.
constexpr int kIoTimeoutMs = 3000;

std::string errno_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// Lowest byte first, whatever the machine's byte order: 258 becomes 02 01 00 00.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool get_u32(std::string_view& in, std::uint32_t& v) {
    if (in.size() < 4) return false;
    v = 0;
    // Bytes are taken as unsigned, so 0xff counts as 255 and not as a negative char.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<unsigned char>(in[i])} << (8 * i);
    in.remove_prefix(4);
    return true;
}

// The length is compared with what is left before anything is copied. On failure the input may
// already have lost its four length bytes, so the caller must drop the whole message.
bool get_text(std::string_view& in, std::string& out) {
    std::uint32_t len = 0;
    if (!get_u32(in, len) || len > in.size()) return false;
    out.assign(in.substr(0, len));
    in.remove_prefix(len);
    return true;
}

// Owns one descriptor and closes it on every return path. Copying is barred because a second close
// could hit a descriptor number that has since been reused.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() { return std::exchange(fd, -1); }
};

// The kernel supplies the peer's user id, not the message. A failed query counts as another user.
bool same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

void set_timeouts(int fd) {
    // Only whole seconds are passed on: 3000 gives 3. A constant below 1000 would give 0, which
    // means no time-out at all.
    timeval tv{kIoTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error return where SIGPIPE would otherwise end the process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads to the end of the stream, or fails past the size limit or on a time-out.
std::optional<std::string> read_all(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
        // Tested after each chunk, so memory use stays within one buffer of the limit.
        if (out.size() > kMaxMessage) return std::nullopt;
    }
}

// The folder must be a real folder of this user that nobody else can enter.
Result<void> prepare_folder(const fs::path& folder) {
    // An existing folder is no error here; the checks below decide whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_text("cannot create " + folder.string()));
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a folder fails the next test.
    if (::lstat(folder.c_str(), &st) != 0) return fail(errno_text("cannot inspect " + folder.string()));
    if (!S_ISDIR(st.st_mode)) return fail(folder.string() + " is not a folder");
    if (st.st_uid != geteuid()) return fail(folder.string() + " belongs to another user");
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return fail(errno_text("cannot restrict " + folder.string()));
    return {};
}

sockaddr_un socket_address(const fs::path& path, bool& fits) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    // The comparison is strict to leave room for the closing NUL. When fits comes back false the
    // address holds no path and must not be used.
    fits = p.size() < sizeof addr.sun_path;
    if (fits) std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return addr;
}

Result<void> hand_over(const fs::path& socket_path, const Handover& mine) {
    bool fits = false;
    const sockaddr_un addr = socket_address(socket_path, fits);
    if (!fits) return fail("socket path too long: " + socket_path.string());
    // The running copy may still be between taking the lock and listening.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIoTimeoutMs);
    for (;;) {
        // Each attempt gets a new socket; the previous one is closed at the end of its round.
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.fd < 0) return fail(errno_text("socket"));
        if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            if (!same_user(fd.fd)) return fail("the running copy belongs to another user");
            set_timeouts(fd.fd);
            if (!write_all(fd.fd, encode_handover(mine))) return fail(errno_text("handing over to the running copy"));
            ::shutdown(fd.fd, SHUT_WR);
            // The half-close above gives the peer's read_all its end of stream while this side can
            // still receive. Without it both sides would wait for each other until the time-out.
            char ack = 0;
            if (::recv(fd.fd, &ack, 1, 0) != 1 || ack != 'K') return fail("the running copy did not confirm");
            return {};
        }
        if (std::chrono::steady_clock::now() >= deadline) return fail(errno_text("the running copy does not answer"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// Magic, argument count, then each text behind its length, the working directory last. One
// argument "a" with directory "/" takes 5 + 4 + 5 + 5 = 19 bytes.
std::string encode_handover(const Handover& handover) {
    std::string out(kMagic);
    put_u32(out, static_cast<std::uint32_t>(handover.args.size()));
    for (const auto& a : handover.args) {
        put_u32(out, static_cast<std::uint32_t>(a.size()));
        out += a;
    }
    put_u32(out, static_cast<std::uint32_t>(handover.working_directory.size()));
    out += handover.working_directory;
    return out;
}

std::optional<Handover> decode_handover(std::string_view bytes) {
    if (bytes.size() > kMaxMessage || !bytes.starts_with(kMagic)) return std::nullopt;
    bytes.remove_prefix(kMagic.size());
    std::uint32_t count = 0;
    if (!get_u32(bytes, count) || count > kMaxArgs) return std::nullopt;
    Handover h;
    h.args.resize(count);
    for (auto& a : h.args)
        if (!get_text(bytes, a)) return std::nullopt;
    // Bytes left over after the directory make the message malformed too.
    if (!get_text(bytes, h.working_directory) || !bytes.empty()) return std::nullopt;
    return h;
}

fs::path single_instance_folder(std::string_view app_id) {
    // An empty or relative value is treated like an unset one. The fallback for app id "x" and
    // user 1000 is /tmp/x-1000.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') return fs::path(runtime) / app_id;
    return fs::path("/tmp") / (std::string(app_id) + "-" + std::to_string(geteuid()));
}

Result<SingleInstance::Role> SingleInstance::acquire(const fs::path& folder, const Handover& mine) {
    if (auto ok = prepare_folder(folder); !ok) return fail(ok.error());
    const fs::path lock_path = folder / "instance.lock";
    const fs::path socket_path = folder / "instance.sock";

    // The lock is held for the life of the first copy and released by the
    // system when it ends, however it ends: a socket file without a lock
    // holder is stale.
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.fd < 0) return fail(errno_text("cannot open " + lock_path.string()));
    // LOCK_NB makes a held lock return at once with EWOULDBLOCK, which is the sign of a running
    // copy; other errors are real failures.
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return fail(errno_text("cannot lock " + lock_path.string()));
        if (auto sent = hand_over(socket_path, mine); !sent) return fail(sent.error());
        return Role{HandedOver{}};
    }

    bool fits = false;
    const sockaddr_un addr = socket_address(socket_path, fits);
    if (!fits) return fail("socket path too long: " + socket_path.string());
    ::unlink(socket_path.c_str());
    // bind refuses a path that exists even if nobody listens on it, hence the unlink above. Only
    // the lock holder gets this far, so it cannot remove a running copy's socket.
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.fd < 0) return fail(errno_text("socket"));
    if (::bind(listener.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return fail(errno_text("cannot bind " + socket_path.string()));
    ::chmod(socket_path.c_str(), 0600);
    // From here on later copies can connect and wait in the queue until serve accepts them.
    if (::listen(listener.fd, 16) != 0) return fail(errno_text("listen"));
    // release passes both descriptors to the new object, whose destructor closes them.
    return Role{std::unique_ptr<SingleInstance>(new SingleInstance(lock.release(), listener.release(), socket_path))};
}

SingleInstance::SingleInstance(int lock_fd, int listen_fd, fs::path socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {
    // Without a pipe both ends stay -1, and serve then polls the socket alone.
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

// Call at most once: assigning over a thread that is still joinable ends the process.
void SingleInstance::start(Callback callback) {
    listener_ = std::thread([this, cb = std::move(callback)]() mutable { serve(std::move(cb)); });
}

void SingleInstance::serve(Callback callback) {
    pthread_setname_np(pthread_self(), "vaxel-instance");
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, wake_[0] >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A stop request is looked at before any waiting peer, so shutdown accepts no further
        // copy.
        if (fds[1].revents || (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) return;
        if (!(fds[0].revents & POLLIN)) continue;
        Fd peer(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
        if (peer.fd < 0) continue;
        if (!same_user(peer.fd)) continue;  // only this user's own copies may hand over
        set_timeouts(peer.fd);
        const auto bytes = read_all(peer.fd);
        if (!bytes) continue;
        auto handover = decode_handover(*bytes);
        if (!handover) continue;
        // Confirms that the message was decoded, not that the callback has run. The callback holds
        // up this loop, and a copy arriving meanwhile gives up if its confirmation takes longer
        // than the time-out.
        write_all(peer.fd, "K");
        callback(std::move(*handover));
    }
}

SingleInstance::~SingleInstance() {
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    ::shutdown(listen_fd_, SHUT_RDWR);  // also wakes the listener should the pipe be missing
    // The thread uses the descriptors, so they are closed only after it ends. The join waits for a
    // running callback, so the object must not be destroyed from inside one.
    if (listener_.joinable()) listener_.join();
    ::unlink(socket_path_.c_str());
    // The lock goes last, after the socket file is gone. Released earlier, it would let a new
    // first copy bind its socket and then lose the file to the unlink above.
    for (int fd : {listen_fd_, wake_[0], wake_[1], lock_fd_})
        if (fd >= 0) ::close(fd);
}

}  // namespace vaxel::platform
