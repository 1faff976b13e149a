#pragma once
// Checks minisign signatures (Ed25519; the pre-hashed form signs the
// BLAKE2b-512 digest of the file) against the configured public key.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vaxel {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The key as configured: base64 of the two-line public-key file.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file);
// The text of a .minisig file (four lines).
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Incremental BLAKE2b-512, so a download can be checked as it is written.
class MinisignDigest {
public:
    MinisignDigest();
    void update(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 64> finish();

private:
    alignas(64) std::array<std::uint8_t, 384> state_{};
};

// Checks a pre-hashed signature over a file's BLAKE2b-512 digest, and the
// trusted comment's global signature.
Result<void> verify_minisign_digest(const MinisignPublicKey& key, const MinisignSignature& sig,
                                    const std::array<std::uint8_t, 64>& digest);
// Checks a signature over the whole message (either form).
Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig,
                             std::span<const std::uint8_t> message);

}  // namespace vaxel
