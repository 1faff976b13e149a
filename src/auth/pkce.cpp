/*
 * Makes random texts and the S256 code challenge for a PKCE sign-in; both end in
 * base64_url_encode, so the results hold only letters, digits, '-' and '_'.
 */
#include "auth/pkce.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace vaxel {

std::string base64_url_encode(std::span<const unsigned char> bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The exact unpadded length, rounded up: 16 bytes give 66 / 3 = 22 characters, 32 bytes give
    // 130 / 3 = 43.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One leftover byte gives two characters and two give three, with the missing low bits zero
    // and no '=' padding added.
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = bytes[i] << 16;
        if (rest == 2) v |= bytes[i + 1] << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2) out += alphabet[(v >> 6) & 63];
    }
    return out;
}

Result<std::string> random_url_token(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) return fail("the secure random generator failed");
    return base64_url_encode(bytes);
}

// The SHA-256 digest is 32 bytes, so the challenge has 43 characters whatever the verifier's
// length.
std::string code_challenge_s256(std::string_view verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &len, EVP_sha256(), nullptr);
    return base64_url_encode(std::span<const unsigned char>(digest, len));
}

}  // namespace vaxel
