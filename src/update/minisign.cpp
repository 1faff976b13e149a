/*
 * Parses minisign keys and signatures and verifies content with libsodium. Both parsers initialise
 * the library, then reduce the text to fixed-size fields. Verification ends in verify_signed,
 * which checks the content signature and then the one over the trusted comment. A caller with the
 * whole message uses verify_minisign; a streaming caller feeds MinisignDigest and passes the
 * finished digest to verify_minisign_digest.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace vaxel {
namespace {

// The header holds the hash state as 384 raw bytes aligned to 64, so it needs no libsodium
// include; the casts below rely on the real state fitting.
static_assert(sizeof(crypto_generichash_state) <= 384);

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // The text's length is ample room, as four base64 characters give at most three bytes. With no
    // ignore list and no end pointer, a space, line break or trailing character makes decoding
    // fail.
    std::vector<std::uint8_t> out(text.size());
    size_t len = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    out.resize(len);
    return out;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool ensure_sodium() { return sodium_init() >= 0; }

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file) {
    if (!ensure_sodium()) return fail("signature library failed to initialise");
    auto file = decode_base64(base64_file);
    if (!file) return fail("the update public key is not valid base64");
    const std::string text(file->begin(), file->end());
    auto lines = lines_of(text);
    if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) {
        return fail("the update public key is not a minisign public key");
    }
    auto raw = decode_base64(lines[1]);
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key, hence the offsets 2 and 10 below.
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
        return fail("the update public key is not a minisign Ed25519 key");
    }
    MinisignPublicKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
    if (!ensure_sodium()) return fail("signature library failed to initialise");
    auto lines = lines_of(text);
    constexpr std::string_view trusted_prefix = "trusted comment: ";
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(trusted_prefix)) {
        return fail("the update signature is not a minisign signature");
    }
    auto raw = decode_base64(lines[1]);
    // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature. "Ed" signs the file itself,
    // "ED" its digest.
    if (!raw || raw->size() != 74 || (*raw)[0] != 'E' || ((*raw)[1] != 'd' && (*raw)[1] != 'D')) {
        return fail("the update signature is not a minisign Ed25519 signature");
    }
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != 64) return fail("the update signature's trusted comment is not signed");
    MinisignSignature sig;
    sig.prehashed = (*raw)[1] == 'D';
    std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
    std::memcpy(sig.signature.data(), raw->data() + 10, 64);
    // The prefix is not among the bytes the global signature covers, so it is cut off here.
    sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    std::memcpy(sig.global_signature.data(), global->data(), 64);
    return sig;
}

MinisignDigest::MinisignDigest() {
    // Unkeyed, with 64 bytes of output; finish must ask for the same length.
    crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0, 64);
}

void MinisignDigest::update(std::span<const std::uint8_t> bytes) {
    crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()), bytes.data(), bytes.size());
}

// Ends the hash: the state takes no more updates afterwards, and another file needs a new object.
std::array<std::uint8_t, 64> MinisignDigest::finish() {
    std::array<std::uint8_t, 64> out{};
    crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()), out.data(), out.size());
    return out;
}

namespace {

Result<void> verify_signed(const MinisignPublicKey& key, const MinisignSignature& sig,
                           std::span<const std::uint8_t> signed_bytes) {
    if (sig.key_id != key.key_id) return fail("the update was signed with another key");
    if (crypto_sign_verify_detached(sig.signature.data(), signed_bytes.data(), signed_bytes.size(), key.key.data()) != 0) {
        return fail("the update's signature does not match its content");
    }
    // The global signature covers the 64 signature bytes followed by the trusted comment, in that
    // order, which ties the comment to this signature.
    std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
    global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0) {
        return fail("the update signature's trusted comment does not verify");
    }
    return {};
}

}  // namespace

Result<void> verify_minisign_digest(const MinisignPublicKey& key, const MinisignSignature& sig,
                                    const std::array<std::uint8_t, 64>& digest) {
    // The other form signs the file's own bytes, which cannot be checked from a digest.
    if (!sig.prehashed) return fail("the update signature is not of the pre-hashed form");
    return verify_signed(key, sig, digest);
}

Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig,
                             std::span<const std::uint8_t> message) {
    if (!sig.prehashed) return verify_signed(key, sig, message);
    MinisignDigest digest;
    digest.update(message);
    return verify_minisign_digest(key, sig, digest.finish());
}

}  // namespace vaxel
