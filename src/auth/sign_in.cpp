/*
 * Carries a browser sign-in from the authorize link to cached tokens, and answers the status,
 * sign-out and page-opening commands around it. start_sign_in leaves a verifier and state in the
 * pending slot; handle_sign_in_callback takes them out, compares the state and spawns
 * complete_sign_in, which trades the code for tokens. The pending, tokens and profile slots have a
 * mutex each, and no function here holds two of them at once. The changed event reads the status
 * under the tokens mutex, so it is sent after that lock is released.
 */
#include "auth/sign_in.hpp"

#include <cstdio>
#include <optional>

#include "auth/access_token.hpp"
#include "auth/auth_config.hpp"
#include "auth/auth_state.hpp"
#include "auth/pkce.hpp"
#include "auth/token_store.hpp"
#include "build_settings.hpp"
#include "net/form_urlencoded.hpp"
#include "net/url.hpp"
#include "platform/opener.hpp"

namespace vaxel {
namespace {

Result<void> open_in_browser(AppHandle& app, const std::string& url) {
    auto& opener = app.platform().opener;
    if (!opener) return fail("could not open browser: no URL opener is available");
    if (auto opened = opener->open_url(url); !opened) return fail("could not open browser: " + opened.error());
    return {};
}

void send_auth_error(AppHandle& app, std::string_view text) { app.emit_event("auth:error", Json(std::string(text))); }

struct CallbackValues {
    std::optional<std::string> code;
    std::optional<std::string> state;
    std::optional<std::string> error;
};

CallbackValues callback_values(const std::optional<std::string>& query) {
    CallbackValues values;
    if (!query) return values;
    // When a parameter is repeated, the last one wins; other names are dropped.
    for (auto& [name, value] : net::form_urldecode(*query)) {
        if (name == "code") values.code = std::move(value);
        else if (name == "state") values.state = std::move(value);
        else if (name == "error") values.error = std::move(value);
    }
    return values;
}

// Test builds say that a callback was dropped; the URL itself is never logged here.
void note_ignored_callback() {
#if VAXEL_TEST_BUILD
    std::printf("sign-in: callback ignored, no sign-in in progress\n");
    std::fflush(stdout);
#endif
}

}  // namespace

Result<void> start_sign_in(AppHandle& app) {
    const AuthConfig config = auth_config(app.settings());
    // 32 bytes encode to 43 characters without padding, the shortest verifier that PKCE allows.
    // The 16 bytes of the state give 22.
    auto verifier = random_url_token(32);
    if (!verifier) return fail(verifier.error());
    const std::string challenge = code_challenge_s256(*verifier);
    auto state = random_url_token(16);
    if (!state) return fail(state.error());

    auto authorize = net::parse_url(config.authorize_url);
    if (!authorize) return fail(authorize.error());
    // The question mark is added unconditionally, so the configured authorize URL must not bring a
    // query of its own. The link is built before the state is moved into the slot below.
    const std::string url = authorize->href() + "?" +
                            net::form_urlencode({
                                {"response_type", "code"},
                                {"client_id", config.client_id},
                                {"redirect_uri", config.redirect_uri},
                                {"scope", config.scopes},
                                {"state", *state},
                                {"code_challenge", challenge},
                                {"code_challenge_method", "S256"},
                            });
    {
        // The slot is filled before the browser opens, so that even a quick callback finds it. A
        // second start replaces the first, whose callback then no longer matches the state.
        auto& slot = app.auth_state().pending;
        std::lock_guard lock(slot.mutex);
        slot.value = PendingSignIn{std::move(*verifier), std::move(*state)};
    }
    return open_in_browser(app, url);
}

void handle_sign_in_callback(AppHandle& app, std::string_view text) {
    auto url = net::parse_url(text);
    if (!url) return;
    if (url->scheme != "vaxel" || url->host != std::optional<std::string>("auth")) return;

    CallbackValues values = callback_values(url->query);
    // Any web page can open a link of the scheme. A callback is believed only
    // while a sign-in is in progress, and an error only when it answers that
    // sign-in, so a stray link can neither end a session nor show an error.
    std::optional<PendingSignIn> pending;
    // Set under the lock but sent after it, so the pending mutex is not held while the event goes
    // out.
    std::optional<std::string> error;
    {
        auto& slot = app.auth_state().pending;
        std::lock_guard lock(slot.mutex);
        if (!slot.value) {
            note_ignored_callback();
            return;
        }
        if (values.error) {
            // An error with a missing or different state is dropped silently and leaves the
            // pending sign-in in place.
            if (!values.state || slot.value->state != *values.state) return;
            error = "sign-in was declined: " + *values.error;
        } else if (!values.code || !values.state) {
            error = "sign-in callback was missing code or state";
        } else {
            // Taking the entry out makes it single-use: a repeated callback finds the slot empty
            // and is ignored. The reset is needed because moving from an optional leaves it
            // engaged.
            pending = std::move(slot.value);
            slot.value.reset();
        }
    }
    if (error) {
        send_auth_error(app, *error);
        return;
    }
    // Reached only with code, state and pending all set, since the other branches have returned.
    if (pending->state != *values.state) {
        send_auth_error(app, "sign-in callback failed a security check (state mismatch)");
        return;
    }
    // The task holds the app by reference, so the app must outlive it. The lambda is mutable so
    // that the captured strings can be moved on.
    app.spawn_task([&app, code = std::move(*values.code), verifier = std::move(pending->code_verifier)]() mutable {
        complete_sign_in(app, std::move(code), std::move(verifier));
    });
}

void complete_sign_in(AppHandle& app, std::string code, std::string code_verifier) {
    const AuthConfig config = auth_config(app.settings());
    // The redirect URI repeats the one sent to the authorize page, as OAuth requires, and the
    // verifier is what the server hashes to compare with the earlier challenge.
    auto tokens = request_tokens(app, config,
                                 {{"grant_type", "authorization_code"},
                                  {"code", code},
                                  {"redirect_uri", config.redirect_uri},
                                  {"client_id", config.client_id},
                                  {"code_verifier", code_verifier}});
    if (!tokens) {
        send_auth_error(app, tokens.error());
        return;
    }
    {
        auto& slot = app.auth_state().tokens;
        std::lock_guard lock(slot.mutex);
        // Saving comes first and under the lock: if it fails, the cached tokens and the session
        // number stay as they were, and a concurrent sign_out cannot slip in between store and
        // cache.
        if (auto saved = save_stored_tokens(app, *tokens); !saved) {
            send_auth_error(app, saved.error());
            return;
        }
        ++slot.session;  // a refresh begun before this sign-in stores nothing
        slot.value = std::move(*tokens);
    }
    {
        // The profile of whoever was signed in before must not be shown to this account.
        auto& slot = app.auth_state().profile;
        std::lock_guard lock(slot.mutex);
        slot.value.reset();
    }
    emit_auth_changed(app);
    app.focus_main_window();
}

AuthStatus auth_status(AppHandle& app) {
    std::optional<StoredTokens> tokens;
    {
        auto& slot = app.auth_state().tokens;
        std::lock_guard lock(slot.mutex);
        // Tokens loaded from the store are not put in the cache here, so while the slot is empty
        // each call reads the store again.
        tokens = slot.value ? slot.value : load_stored_tokens(app);
    }
    if (!tokens) return AuthStatus{false, std::nullopt};
    return AuthStatus{true, tokens->expires_at};
}

void emit_auth_changed(AppHandle& app) {
    // OrderedJson keeps signedIn ahead of expiresAt, as serialized.
    app.emit_record("auth:changed", OrderedJson::parse(serialize_auth_status(auth_status(app))));
}

// A failed deletion does not stop the rest: the slots are still emptied and the event sent, and
// the failure is returned last.
Result<void> sign_out(AppHandle& app) {
    auto& state = app.auth_state();
    Result<void> deleted;
    {
        std::lock_guard lock(state.tokens.mutex);
        ++state.tokens.session;  // a refresh still under way stores nothing
        state.tokens.value.reset();
        // Deleting under the tokens lock keeps complete_sign_in from saving a new set between the
        // reset and the deletion.
        deleted = delete_stored_tokens(app);
    }
    {
        std::lock_guard lock(state.pending.mutex);
        state.pending.value.reset();
    }
    {
        std::lock_guard lock(state.profile.mutex);
        state.profile.value.reset();
    }
    emit_auth_changed(app);
    return deleted;
}

Result<void> open_sign_up(AppHandle& app) { return open_in_browser(app, app.settings().site_url + "/sign-up"); }

Result<void> open_help(AppHandle& app) { return open_in_browser(app, app.settings().site_url); }

}  // namespace vaxel
