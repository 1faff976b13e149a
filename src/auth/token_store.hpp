#pragma once
// The signed-in user's token set in the credential store: one entry, service =
// the application identifier, account "oauth-tokens", secret = the JSON text
// of serialize_stored_tokens. The only code that touches that entry.
#include <optional>

#include "auth/auth_state.hpp"
#include "core/app_handle.hpp"
#include "core/result.hpp"

namespace vaxel {

inline constexpr const char* token_account = "oauth-tokens";

// The stored token set, or none when there is no entry, the store cannot be
// reached or the entry does not read (it then stays until the next save).
std::optional<StoredTokens> load_stored_tokens(AppHandle& app);

// Creates or replaces the entry. Fails with "keychain: {}" and the store's text;
// a failed save leaves the earlier entry as it was.
Result<void> save_stored_tokens(AppHandle& app, const StoredTokens& tokens);

// Removes the entry; a missing entry (or no store at all) is no failure.
// Fails with "keychain: {}" and the store's text.
Result<void> delete_stored_tokens(AppHandle& app);

}  // namespace vaxel
