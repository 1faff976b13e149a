#pragma once
// The user's tokens from the identity provider's token endpoint, the access
// token for each request (refreshed shortly before it runs out), and the end
// of a session that can no longer be renewed.
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/auth_config.hpp"
#include "auth/auth_state.hpp"
#include "core/app_handle.hpp"
#include "core/result.hpp"
#include "net/form_urlencoded.hpp"
#include "platform/clock.hpp"

namespace vaxel {

// A refresh is due when the token expires within this many seconds.
inline constexpr std::uint64_t refresh_margin_seconds = 60;

// Seconds since the Unix epoch from the platform clock; 0 before 1970.
std::uint64_t unix_now(AppHandle& app);

// One POST of the form to token_url, read into a new token set:
//   "token request failed: {}"        no answer head (http_error_text of the failure)
//   "token endpoint returned {}: {}"  status outside 2xx; the body text as received
//   "token response parse failed: error decoding response body"
Result<StoredTokens> request_tokens(AppHandle& app, const AuthConfig& config, const net::FormPairs& form);

// The access token for one request, refreshed when it expires within 60 s.
// Concurrent callers share one refresh. Fails with "not signed in",
// "Your session can't be renewed — sign in again.",
// "token refresh failed ({}) — sign in again" or "keychain: {}" (the renewed
// tokens are then kept in memory: only the stored copy is stale).
Result<std::string> get_access_token(AppHandle& app);

// Forgets the tokens (store and slot) and sends "auth:error" with the message,
// unless the user has signed out or in again since `session` (then nothing).
void expire_session(AppHandle& app, std::string_view message, std::uint64_t session);

}  // namespace vaxel
