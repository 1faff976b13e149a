/*
 * Keeps the token set as one JSON entry in the platform's credential store, converting it with the
 * record functions. No lock is taken here; the sign-in code calls these functions while holding
 * the tokens mutex.
 */
#include "auth/token_store.hpp"

#include "auth/auth_state.hpp"
#include "auth/records.hpp"
#include "platform/credential_store.hpp"

namespace vaxel {

std::optional<StoredTokens> load_stored_tokens(AppHandle& app) {
    auto& store = app.platform().credentials;
    if (!store) return std::nullopt;
    auto secret = store->get(app.settings().app_identifier, token_account);
    if (!secret) return std::nullopt;
    auto tokens = deserialize_stored_tokens(*secret);
    // An entry that does not parse counts as signed out rather than as an error.
    if (!tokens) return std::nullopt;
    return std::move(*tokens);
}

Result<void> save_stored_tokens(AppHandle& app, const StoredTokens& tokens) {
    auto& store = app.platform().credentials;
    if (!store) return fail("keychain: no credential store is available");
    auto saved = store->set(app.settings().app_identifier, token_account, serialize_stored_tokens(tokens));
    if (!saved) return fail("keychain: " + saved.error().text);
    return {};
}

Result<void> delete_stored_tokens(AppHandle& app) {
    auto& store = app.platform().credentials;
    if (!store) return {};
    auto removed = store->remove(app.settings().app_identifier, token_account);
    // Only NoEntry is forgiven, so signing out twice succeeds.
    if (!removed && removed.error().kind != platform::CredentialError::Kind::NoEntry)
        return fail("keychain: " + removed.error().text);
    return {};
}

}  // namespace vaxel
