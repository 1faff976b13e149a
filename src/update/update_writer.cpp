/*
 * Streams a download into a temporary file while hashing it, then swaps it in. The order is begin,
 * writes, one commit; commit closes the file, so later calls of either are refused. fd_ and temp_
 * record what is still to be cleaned up: discard acts on them and empties them, so a failed commit
 * and the destructor can both call it.
 */
#include "update/update_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/false_restrict.hpp"

namespace vaxel {
namespace {

std::string os_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

Result<UpdateWriter> UpdateWriter::begin(const std::filesystem::path& target) {
    // mkostemp writes the real name over the six X's in this string. The file shares the target's
    // folder because a rename cannot cross file systems.
    VAXEL_FALSE_RESTRICT_BEGIN
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    VAXEL_FALSE_RESTRICT_END
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail(os_error("could not create the update file beside the program"));
    return UpdateWriter(target, pattern, fd);
}

UpdateWriter::UpdateWriter(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

UpdateWriter::UpdateWriter(UpdateWriter&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      written_(other.written_),
      digest_(other.digest_) {
    // A moved-from path may keep its text, and the old writer's destructor would then delete the
    // file this one now owns.
    other.temp_.clear();
}

UpdateWriter::~UpdateWriter() { discard(); }

void UpdateWriter::discard() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
    if (!temp_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temp_, ignored);
        temp_.clear();
    }
}

Result<void> UpdateWriter::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return fail("the update file is closed");
    // Hashed once, outside the loop: a short write, say 4 of 10 bytes, sends the other 6 round
    // again.
    digest_.update(bytes);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error("could not write the update"));
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
    }
    return {};
}

Result<void> UpdateWriter::commit(const MinisignPublicKey& key, const MinisignSignature& signature,
                                  std::optional<std::uint64_t> expected_length) {
    if (fd_ < 0) return fail("the update file is closed");
    if (expected_length && *expected_length != written_) {
        discard();
        return fail("the update download is incomplete: received " + std::to_string(written_) + " of " +
                    std::to_string(*expected_length) + " bytes");
    }
    if (auto verified = verify_minisign_digest(key, signature, digest_.finish()); !verified) {
        discard();
        return verified;
    }
    // The contents go to disk before the rename, or a crash could leave the program's name on an
    // incomplete file. mkostemp creates files with mode 0600, which cannot be executed.
    if (fsync(fd_) != 0 || fchmod(fd_, 0755) != 0) {
        // Taken before discard, whose calls may change errno.
        auto error = os_error("could not finish the update file");
        discard();
        return fail(error);
    }
    close(std::exchange(fd_, -1));
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) {
        discard();
        return fail("could not replace the installed program: " + ec.message());
    }
    // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
    // remove.
    temp_.clear();
    return {};
}

}  // namespace vaxel
