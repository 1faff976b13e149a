/*
 * Saves bytes to a place the user picks, replacing the target only once the new content is
 * complete. An export reply is decoded from base64, the dialog yields a location, the location is
 * resolved to a path, and the bytes go through a ReplacementFile: create, then write, then commit.
 * Dialog and disk work run as jobs through run_blocking_task, whose own failure is kept apart from
 * the result the job leaves in a captured variable. A cancelled dialog travels as an empty
 * optional inside a successful result, not as an error. The address check at the end serves
 * transfers by link.
 */
#include "api/save_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/false_restrict.hpp"
#include "core/file_name.hpp"
#include "core/percent_decode.hpp"
#include "core/utf8.hpp"
#include "net/url.hpp"
#include "platform/save_dialog.hpp"

namespace vaxel {
namespace {

std::string system_error_text(int error) { return std::generic_category().message(error); }

// The value 0 to 63 of a symbol, or -1 for anything else, including '=', whose meaning depends on
// its position and is settled by the caller.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string random_suffix() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}()};
    std::string out;
    // The modulus is 36: sizeof counts the terminating NUL, which must not end up in a file name.
    // The suffix only has to make clashes rare, since create() detects one and tries again.
    for (int i = 0; i < 10; ++i) out += kChars[rng() % (sizeof kChars - 1)];
    return out;
}

}  // namespace

Result<std::string> decode_standard_base64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return fail(fmt::format("invalid length {}: base64 comes in groups of four symbols with padding",
                                text.size()));
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t group = 0; group < text.size(); group += 4) {
        // Only the final group may carry padding. A '=' in an earlier group, or among the first
        // two symbols of the last, reaches base64_value and is refused as an invalid symbol.
        const bool last = group + 4 == text.size();
        std::array<int, 4> v{};
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[group + k];
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            // Nothing but padding may follow padding.
            v[k] = padding > 0 ? -1 : base64_value(c);
            if (v[k] < 0) {
                return fail(fmt::format("invalid symbol {} at offset {}", static_cast<int>(static_cast<unsigned char>(c)),
                                        group + k));
            }
        }
        // Four 6-bit values form 24 bits, read back as three bytes. "TWE=" gives 19, 22, 4 and 0,
        // so bits is 0x4D6100 and the output is 0x4D 0x61, "Ma"; the third byte exists only
        // because of the padding.
        const std::uint32_t bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        // Each byte dropped for padding must be zero, so that one byte sequence has one accepted
        // spelling. "TWF=" gives 0x4D6140, whose low byte is 0x40, and is refused at offset 2, the
        // last symbol before the padding.
        if ((padding == 2 && (bits & 0xFFFF) != 0) || (padding == 1 && (bits & 0xFF) != 0)) {
            return fail(fmt::format("invalid last symbol {} at offset {}: its trailing bits are set",
                                    static_cast<int>(static_cast<unsigned char>(text[group + 3 - padding])),
                                    group + 3 - padding));
        }
        out += static_cast<char>((bits >> 16) & 0xFF);
        if (padding < 2) out += static_cast<char>((bits >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(bits & 0xFF);
    }
    return out;
}

Result<std::filesystem::path> file_url_to_path(std::string_view location) {
    // The platform dialog answers with an absolute path, or with a file URL
    // when it goes through a desktop portal.
    if (location.starts_with('/')) return std::filesystem::path(std::string(location));
    auto url = net::parse_url(location);
    // Text that does not parse as a URL is taken as a path unchanged, with no percent-decoding,
    // just like one starting with a slash.
    if (!url) return std::filesystem::path(std::string(location));
    if (url->scheme != "file" || (url->host && !url->host->empty())) return fail("URL is not a valid path");
    std::string path;
    for (const auto& segment : url->path) path += '/' + percent_decode(segment);
    // A decoded NUL would cut the path short in the system calls, which take C strings, and so
    // name a different file.
    if (path.empty() || path.find('\0') != std::string::npos) return fail("URL is not a valid path");
    return std::filesystem::path(path);
}

std::string saved_path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

// ---- ReplacementFile ---------------------------------------------------------

ReplacementFile::ReplacementFile(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), fd_(std::exchange(other.fd_, -1)) {
    // A moved-from path has an unspecified value. Without the clear, the destructor of the source
    // could unlink the file that now belongs to the new object.
    other.temp_.clear();
}

ReplacementFile::~ReplacementFile() { discard(); }

// May run at any stage and more than once: a closed descriptor is -1 and a file that was renamed
// or removed has an empty temp_, so each step is skipped when there is nothing left to undo.
void ReplacementFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

Result<ReplacementFile> ReplacementFile::create(const std::filesystem::path& target) {
    // A target that exists keeps its permissions; a new one gets the usual
    // mode under the process's umask, as a plain create would.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail(system_error_text(EISDIR));
    // The temporary file shares the target's folder because rename() cannot cross file systems. A
    // bare name such as "a.txt" has no parent path and uses the current folder.
    const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    for (int attempt = 0; attempt < 8; ++attempt) {
        VAXEL_FALSE_RESTRICT_BEGIN
        auto temp = folder / ("." + target.filename().string() + "." + random_suffix() + ".part");
        VAXEL_FALSE_RESTRICT_END
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // O_EXCL makes open fail instead of reusing a file that is already there; a taken name
            // costs one of eight attempts, while any other error ends the search.
            if (errno == EEXIST) continue;
            return fail(system_error_text(errno));
        }
        // The mode passed to open is reduced by the umask, whereas fchmod sets the bits exactly;
        // the mask 07777 strips the file type. A failure here does not stop the save.
        if (exists) (void)::fchmod(fd, existing.st_mode & 07777);
        return ReplacementFile(target, std::move(temp), fd);
    }
    return fail(system_error_text(EEXIST));
}

// write() may accept fewer bytes than offered, so the loop drops what was taken and offers the
// rest: of 10 bytes with 4 accepted, the next call gets 6. An interrupted call is repeated, and
// empty input succeeds at once.
Result<void> ReplacementFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(system_error_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// The order matters: data is flushed before the rename, so the target's name does not move to
// content still waiting to be written. Callable once, as the descriptor is gone afterwards.
Result<void> ReplacementFile::commit() {
    if (::fsync(fd_) != 0) return fail(system_error_text(errno));
    // Given up before close() is checked, because a descriptor must not be closed a second time by
    // discard() even when close reports an error; its number may already belong to another file.
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return fail(system_error_text(errno));
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(system_error_text(errno));
    // Reached only after a successful rename; on the earlier returns temp_ stays set and the
    // destructor removes the partial file.
    temp_.clear();
    return {};
}

Result<void> write_saved_file(const std::filesystem::path& path, std::string_view bytes) {
    auto file = ReplacementFile::create(path);
    if (!file) return fail(file.error());
    if (auto written = file->write(bytes); !written) return written;
    return file->commit();
}

// ---- The save flow -------------------------------------------------------------

Result<void> run_blocking_task(AppHandle& app, const std::function<void()>& job) {
    // Written by the job through a reference and read after run_blocking returns, so that call
    // must not return before the job has finished. Exceptions are caught inside the job and
    // carried back as text.
    std::optional<std::string> failure;
    app.run_blocking([&] {
        try {
            job();
        } catch (const std::exception& e) {
            failure = fmt::format("the background task failed: {}", e.what());
        } catch (...) {
            failure = "the background task failed";
        }
    });
    if (failure) return fail(*failure);
    return {};
}

Result<std::optional<std::string>> pick_save_location(AppHandle& app, std::string_view suggested_name) {
    auto dialog = app.platform().save_dialog;
    if (!dialog) return fail("no save dialog is available");
    // Suggested names come from the service, which writes either platform's separators.
    const std::string name = bare_file_name(suggested_name, "/\\");
    std::optional<std::string> location;
    if (auto ran = run_blocking_task(app, [&] { location = dialog->save_file_dialog(name); }); !ran) {
        return fail(ran.error());
    }
    return location;
}

// Two failures are told apart: ran reports a job that threw, written reports a file error, which
// gets the path added to its message.
Result<std::string> write_to_location(AppHandle& app, std::string_view location, std::string_view bytes) {
    auto path = file_url_to_path(location);
    if (!path) return fail(fmt::format("Could not resolve the save location: {}", path.error()));
    const std::string text = saved_path_text(*path);
    Result<void> written;
    if (auto ran = run_blocking_task(app, [&] { written = write_saved_file(*path, bytes); }); !ran) {
        return fail(ran.error());
    }
    if (!written) return fail(fmt::format("Could not write {}: {}", text, written.error()));
    return text;
}

Result<SaveOutcome> save_with_dialog(AppHandle& app, std::string_view suggested_name, std::string_view bytes) {
    auto location = pick_save_location(app, suggested_name);
    if (!location) return fail(location.error());
    if (!*location) return SaveOutcome{};
    auto text = write_to_location(app, **location, bytes);
    if (!text) return fail(text.error());
    return SaveOutcome{*text};
}

Result<SaveOutcome> save_exported_file(AppHandle& app, const Json& reply, std::string_view default_name) {
    // The key is checked first because [] on a const Json requires it to exist. A null pointer
    // covers both a reply that is no object and one without the key.
    const Json* base64 = reply.is_object() && reply.contains("base64") ? &reply["base64"] : nullptr;
    if (!base64 || !base64->is_string()) return fail("The server did not return a file");
    // Decoding comes before the dialog, so a damaged export fails without the user being asked for
    // a location.
    auto bytes = decode_standard_base64(base64->get_ref<const std::string&>());
    if (!bytes) return fail(fmt::format("Could not decode the exported file: {}", bytes.error()));
    std::string name(default_name);
    // A missing filename, or one that is not a string, leaves default_name in place.
    if (auto it = reply.find("filename"); it != reply.end() && it->is_string()) name = it->get<std::string>();
    return save_with_dialog(app, name, *bytes);
}

// ---- Transfer addresses ------------------------------------------------------

std::optional<std::string> refuse_transfer_address(const ServiceSettings& settings, std::string_view url) {
    auto parsed = net::parse_url(url);
    if (!parsed) return "the address handed out is not a valid URL";
    // No value means the address is allowed. The refusal below names just the scheme, which keeps
    // the address itself out of the message.
    if (net::is_secure_address(*parsed, settings.allow_loopback_http)) return std::nullopt;
    return fmt::format("the address handed out is not https ({}:)", parsed->scheme);
}

}  // namespace vaxel
