// One running copy per user: a later copy hands its command line over; a
// crashed copy's socket does not block the next start; other users are shut out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>

#include "platform/linux/single_instance.hpp"

namespace {

namespace fs = std::filesystem;
using vaxel::platform::Handover;
using vaxel::platform::SingleInstance;

// A fresh folder for each test, removed with everything in it. The tests declare it first, so it
// is destroyed last, after the instance that uses it.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the final name over the X characters, so it needs a string of its own
        // that can be changed.
        std::string templ = (fs::temp_directory_path() / "vaxel-instance-XXXXXX").string();
        path = mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// Carries handovers from the listener's thread to the test's thread.
struct Inbox {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Handover> received;

    void put(Handover h) {
        std::lock_guard lock(mutex);
        received.push_back(std::move(h));
        cv.notify_all();
    }
    // Gives true as soon as at least n handovers have arrived, false when the limit passes. The
    // condition is checked before sleeping too, so one that came before the call is not missed.
    bool wait_for(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, limit, [&] { return received.size() >= n; });
    }
};

// A failed result counts as not first and is never dereferenced.
bool is_first(const vaxel::Result<SingleInstance::Role>& role) {
    return role && std::holds_alternative<std::unique_ptr<SingleInstance>>(*role);
}

TEST(Handover, round_trips_and_refuses_malformed_bytes) {
    // The edge cases are an empty argument between others, bytes beyond ASCII, an empty working
    // directory and no arguments at all.
    const Handover cases[] = {
        {{"/opt/vaxel"}, "/home/ana"},
        {{"/opt/vaxel", "vaxel://auth/callback?code=x&state=y"}, "/"},
        {{"/opt/vaxel", "", "two words", "caf\xC3\xA9"}, ""},
        {{}, "/tmp"},
    };
    for (const auto& h : cases) {
        const auto back = vaxel::platform::decode_handover(vaxel::platform::encode_handover(h));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->args, h.args);
        EXPECT_EQ(back->working_directory, h.working_directory);
    }
    const std::string good = vaxel::platform::encode_handover({{"/opt/vaxel", "x"}, "/"});
    // In order: nothing, the last byte cut off, one byte too many, the first four bytes changed,
    // and "VXSI1" followed by four 0xff bytes. The explicit 9 is the length of that last one, 5 +
    // 4.
    for (const std::string& bad : {std::string(), good.substr(0, good.size() - 1), good + "x", "XXXX" + good.substr(4),
                                   std::string("VXSI1\xff\xff\xff\xff", 9)})
        EXPECT_FALSE(vaxel::platform::decode_handover(bad));
}

TEST(SingleInstance, a_second_copy_hands_over_its_arguments_and_working_directory) {
    TempDir dir;
    const fs::path folder = dir.path / "com.vaxel.client";
    auto first = SingleInstance::acquire(folder, {{"/opt/vaxel"}, "/"});
    ASSERT_TRUE(is_first(first)) << (first ? "" : first.error());
    Inbox inbox;
    std::get<0>(*first)->start([&](Handover h) { inbox.put(std::move(h)); });

    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner alone may enter.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const Handover second{{"/opt/vaxel", "vaxel://auth/callback?code=1"}, "/home/ana/work"};
    const Handover third{{"/opt/vaxel"}, "/"};
    // The copies run one after the other, so the inbox must hold them in this order.
    for (const auto& h : {second, third}) {
        auto role = SingleInstance::acquire(folder, h);
        ASSERT_TRUE(role) << role.error();
        EXPECT_TRUE(std::holds_alternative<SingleInstance::HandedOver>(*role));
    }
    // The handler runs on another thread, so an accepted handover may not be in the inbox yet when
    // acquire returns.
    ASSERT_TRUE(inbox.wait_for(2));
    EXPECT_EQ(inbox.received[0].args, second.args);
    EXPECT_EQ(inbox.received[0].working_directory, second.working_directory);
    EXPECT_EQ(inbox.received[1].args, third.args);
}

TEST(SingleInstance, a_crashed_copy_leaves_nothing_that_stops_the_next_start) {
    TempDir dir;
    const fs::path folder = dir.path / "app";
    fs::create_directories(folder);
    // A socket file nobody listens on, as a killed copy leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (folder / "instance.sock").c_str());
    // bind creates the socket file, and closing the descriptor does not delete it, so the path
    // stays with no process behind it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    std::ofstream(folder / "instance.lock") << "";

    auto first = SingleInstance::acquire(folder, {{"/opt/vaxel"}, "/"});
    ASSERT_TRUE(is_first(first)) << (first ? "" : first.error());
    Inbox inbox;
    std::get<0>(*first)->start([&](Handover h) { inbox.put(std::move(h)); });
    // A further handover shows that the new copy really listens at the place of the stale socket.
    ASSERT_TRUE(SingleInstance::acquire(folder, {{"/opt/vaxel", "x"}, "/"}));
    EXPECT_TRUE(inbox.wait_for(1));

    // The first copy's end frees the place for a new first copy.
    std::get<0>(*first).reset();
    EXPECT_TRUE(is_first(SingleInstance::acquire(folder, {{"/opt/vaxel"}, "/"})));
}

TEST(SingleInstance, a_folder_open_to_others_is_closed_and_a_foreign_one_refused) {
    TempDir dir;
    const fs::path folder = dir.path / "app";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0777);
    auto role = SingleInstance::acquire(folder, {{"/opt/vaxel"}, "/"});
    ASSERT_TRUE(is_first(role));
    struct stat st {};
    ::stat(folder.c_str(), &st);
    // acquire itself narrows the existing folder from 0777 to 0700 instead of refusing it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const fs::path link = dir.path / "link";
    fs::create_directory_symlink(folder, link);
    // The link is refused although it leads to the very folder that was just accepted.
    EXPECT_FALSE(SingleInstance::acquire(link, {{"/opt/vaxel"}, "/"}));
}

TEST(SingleInstance, another_user_cannot_hand_anything_over) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // mkdtemp makes the folder 0700. Opened to 0755, it lets the other user get as far as the app
    // folder, so the refusal does not come from the temporary folder around it.
    TempDir dir;
    ::chmod(dir.path.c_str(), 0755);
    const fs::path folder = dir.path / "app";
    auto first = SingleInstance::acquire(folder, {{"/opt/vaxel"}, "/"});
    ASSERT_TRUE(is_first(first));
    // The other user's copy is forked before the listener's thread exists: a
    // child of a process with threads may not allocate before exec.
    const pid_t child = fork();
    if (child == 0) {
        // The group changes first, because after giving up root's user id the process could no
        // longer change it. Exit code 3 tells a failed switch from a refused or accepted copy.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
        auto role = SingleInstance::acquire(folder, {{"/opt/vaxel", "vaxel://auth/callback"}, "/"});
        // Either role counts as accepted and gives 1, an error gives 0. _exit skips the
        // destructors, so the child does not delete the folder the parent still uses.
        _exit(role ? 1 : 0);
    }
    Inbox inbox;
    std::get<0>(*first)->start([&](Handover h) { inbox.put(std::move(h)); });
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's copy was not refused";
    // A passing test waits out the whole limit, so it is 200 ms here and not the default five
    // seconds. The child has already ended by then.
    EXPECT_FALSE(inbox.wait_for(1, std::chrono::milliseconds(200)));
}

}  // namespace
