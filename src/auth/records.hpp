#pragma once
// The sign-in records that travel as JSON, and their two strict readers.
//
// Both readers take a JSON object (members in any order, unknown members
// dropped, a known member given twice fails) or a JSON array of exactly the
// record's fields in order (null for an absent optional). Texts take strings
// only; counts take non-negative integer literals that fit in 64 bits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/auth_state.hpp"
#include "core/result.hpp"

namespace vaxel {

// The identity provider's answer from its token endpoint.
struct TokenResponse {
    std::string access_token;
    std::optional<std::string> refresh_token;
    std::optional<std::uint64_t> expires_in;
};

struct AuthStatus {
    bool signed_in = false;
    std::optional<std::uint64_t> expires_at;
};

// Fields: "access_token" (required), "refresh_token" (string or null), "expires_at" (required).
Result<StoredTokens> deserialize_stored_tokens(std::string_view text);
// Fields: "access_token" (required), "refresh_token" (string or null), "expires_in" (integer or null).
Result<TokenResponse> deserialize_token_response(std::string_view bytes);

// The stored text: {"access_token":…,"refresh_token":…|null,"expires_at":N}, no whitespace.
std::string serialize_stored_tokens(const StoredTokens& tokens);
// {"signedIn":true|false,"expiresAt":N|null}
std::string serialize_auth_status(const AuthStatus& status);

// A JSON string literal with only the quotation mark, the backslash and the
// control characters escaped; every other character (non-ASCII included) as is.
std::string json_string_literal(std::string_view text);

}  // namespace vaxel
