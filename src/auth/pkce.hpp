#pragma once
// The proof key of a browser sign-in (PKCE, method S256) and its state value.
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vaxel {

// URL-safe base64 without padding.
std::string base64_url_encode(std::span<const unsigned char> bytes);

// n bytes from the cryptographically secure generator, URL-safe base64 encoded.
Result<std::string> random_url_token(std::size_t n);

// URL-safe base64 (no padding) of the SHA-256 of the verifier's text.
std::string code_challenge_s256(std::string_view verifier);

}  // namespace vaxel
