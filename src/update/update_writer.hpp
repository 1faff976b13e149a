#pragma once
// Installs a downloaded update in place of the installed program without ever
// leaving a half-written or unverified file there: the download is written
// beside the target, checked (length and signature), then renamed over it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "core/result.hpp"
#include "update/minisign.hpp"

namespace vaxel {

class UpdateWriter {
public:
    // Creates a new, private file in the target's folder.
    static Result<UpdateWriter> begin(const std::filesystem::path& target);

    UpdateWriter(UpdateWriter&& other) noexcept;
    UpdateWriter& operator=(UpdateWriter&&) = delete;
    ~UpdateWriter();  // removes the temporary file unless committed

    Result<void> write(std::span<const std::uint8_t> bytes);
    std::uint64_t written() const { return written_; }

    // Checks the length (when the server announced one) and the signature, then
    // replaces the target atomically, keeping it executable. On any failure the
    // target is untouched.
    Result<void> commit(const MinisignPublicKey& key, const MinisignSignature& signature,
                        std::optional<std::uint64_t> expected_length);

private:
    UpdateWriter(std::filesystem::path target, std::filesystem::path temp, int fd);
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    MinisignDigest digest_;
};

}  // namespace vaxel
