#pragma once
// Browser sign-in (OAuth 2.0 authorization code with PKCE S256) and the
// synchronous sign-in commands.
#include <string>
#include <string_view>

#include "auth/records.hpp"
#include "core/app_handle.hpp"
#include "core/result.hpp"

namespace vaxel {

// Remembers a new pending sign-in and opens the authorize page in the default
// browser. Fails with "could not open browser: {}" (the pending sign-in stays)
// or the URL parser's text when the authorize URL does not parse.
Result<void> start_sign_in(AppHandle& app);

// One URL that arrived through the program's URL scheme. Callbacks
// ("vaxel://auth/...") that fail a check are told to the page as "auth:error";
// other URLs are ignored. A callback that passes starts complete_sign_in as a
// task and returns at once.
void handle_sign_in_callback(AppHandle& app, std::string_view url);

// Exchanges the code, saves and caches the tokens, and sends "auth:changed";
// any failure is sent as "auth:error".
void complete_sign_in(AppHandle& app, std::string code, std::string code_verifier);

// Signed in when a token set is cached or stored, expired or not.
AuthStatus auth_status(AppHandle& app);
// Sends "auth:changed" with the current status.
void emit_auth_changed(AppHandle& app);

// Empties the three slots, deletes the stored tokens, sends "auth:changed".
// A refresh still under way stores nothing afterwards. Fails with
// "keychain: {}" when the stored tokens could not be deleted.
Result<void> sign_out(AppHandle& app);

// Open the product's sign-up page and its web site.
Result<void> open_sign_up(AppHandle& app);
Result<void> open_help(AppHandle& app);

}  // namespace vaxel
