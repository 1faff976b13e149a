#include "auth/access_token.hpp"

#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "auth/auth_state.hpp"
#include "auth/records.hpp"
#include "auth/token_store.hpp"
#include "core/utf8.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"
#include "platform/clock.hpp"

namespace vaxel {
namespace {

// The identity provider's token request has no time-out of its own in the
// protocol; one bound keeps a stalled connection from holding every caller
// that waits on a shared refresh.
constexpr std::chrono::seconds token_request_timeout{60};

constexpr std::string_view cannot_renew_text = "Your session can't be renewed — sign in again.";
constexpr std::string_view expired_text = "Your session expired — sign in again.";

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The tokens in the slot, or (slot empty) those in the credential store, read
// under the slot's lock, with the session they belong to. Tokens read from the
// store are not put into the slot.
struct CurrentTokens {
    std::optional<StoredTokens> tokens;
    std::uint64_t session = 0;
};

CurrentTokens current_tokens(AppHandle& app) {
    auto& slot = app.auth_state().tokens;
    std::lock_guard lock(slot.mutex);
    return {slot.value ? slot.value : load_stored_tokens(app), slot.session};
}

// A token request that failed; `cancelled` when it was stopped (the program
// is quitting) rather than answered, which says nothing about the tokens sent.
struct TokenFailure {
    std::string text;
    bool cancelled = false;
};

std::expected<StoredTokens, TokenFailure> send_token_request(AppHandle& app, const AuthConfig& config,
                                                             const net::FormPairs& form) {
    net::HttpRequest request;
    request.method = "POST";
    request.url = config.token_url;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = net::form_urlencode(form);
    request.timeout = token_request_timeout;
    request.extra_root_pem = app.settings().extra_ca_pem;
    net::secure_redirects(request, app.settings().allow_loopback_http);

    auto answer = net::http_send(request);
    if (!answer) {
        return std::unexpected(TokenFailure{"token request failed: " + net::http_error_text(answer.error()),
                                            answer.error().cancelled});
    }
    const bool cancelled = answer->body_error && answer->body_error->cancelled;
    if (!net::is_success_status(answer->status)) {
        // The body as text, exactly as received, as much of it as arrived.
        return std::unexpected(TokenFailure{fmt::format("token endpoint returned {}: {}",
                                                        net::http_status_text(answer->status), utf8_lossy(answer->body)),
                                            cancelled});
    }
    const std::string parse_failed = "token response parse failed: " + net::http_error_text(net::body_error());
    if (answer->body_error) return std::unexpected(TokenFailure{parse_failed, cancelled});
    auto response = deserialize_token_response(answer->body);
    if (!response) return std::unexpected(TokenFailure{parse_failed});

    return StoredTokens{
        .access_token = std::move(response->access_token),
        .refresh_token = std::move(response->refresh_token),
        .expires_at = saturating_add(unix_now(app), response->expires_in.value_or(3600)),
    };
}

bool refresh_due(const StoredTokens& tokens, std::uint64_t now) {
    return tokens.expires_at <= saturating_add(now, refresh_margin_seconds);
}

// Renews the tokens with their refresh token; the caller holds the flight.
Result<std::string> refresh(AppHandle& app, const AuthConfig& config) {
    // Read afresh: a refresh that finished after this caller's first look
    // has already replaced the tokens (and rotated the refresh token).
    auto [tokens, session] = current_tokens(app);
    if (!tokens) return fail("not signed in");
    if (!refresh_due(*tokens, unix_now(app))) return tokens->access_token;
    if (!tokens->refresh_token) {
        expire_session(app, cannot_renew_text, session);
        return fail(std::string(cannot_renew_text));
    }
    auto renewed = send_token_request(app, config,
                                      {{"grant_type", "refresh_token"},
                                       {"refresh_token", *tokens->refresh_token},
                                       {"client_id", config.client_id}});
    if (!renewed) {
        // Stopped, not answered: the tokens stay for the next start.
        if (renewed.error().cancelled) return fail(fmt::format("token refresh failed ({})", renewed.error().text));
        expire_session(app, expired_text, session);
        return fail(fmt::format("token refresh failed ({}) — sign in again", renewed.error().text));
    }
    if (!renewed->refresh_token) renewed->refresh_token = tokens->refresh_token;

    auto& slot = app.auth_state().tokens;
    std::lock_guard lock(slot.mutex);
    // Signed out, or signed in anew, while the request ran: these tokens belong to no one now.
    if (slot.session != session) return fail("not signed in");
    // The provider has spent the old refresh token: the new tokens stay in
    // memory even when the stored copy cannot be replaced.
    slot.value = *renewed;
    if (auto saved = save_stored_tokens(app, *renewed); !saved) return fail(saved.error());
    return renewed->access_token;
}

}  // namespace

std::uint64_t unix_now(AppHandle& app) {
    std::int64_t now = 0;
    if (auto& clock = app.platform().clock) {
        now = clock->now_unix_seconds();
    } else {
        now = platform::SystemClock().now_unix_seconds();
    }
    return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

Result<StoredTokens> request_tokens(AppHandle& app, const AuthConfig& config, const net::FormPairs& form) {
    auto tokens = send_token_request(app, config, form);
    if (!tokens) return fail(std::move(tokens.error().text));
    return std::move(*tokens);
}

Result<std::string> get_access_token(AppHandle& app) {
    const AuthConfig config = auth_config(app.settings());
    auto tokens = current_tokens(app).tokens;
    if (!tokens) return fail("not signed in");
    if (!refresh_due(*tokens, unix_now(app))) return std::move(tokens->access_token);

    auto& flight = app.auth_state().refresh;
    {
        std::unique_lock lock(flight.mutex);
        if (flight.running) {
            const std::uint64_t joined = flight.generation;
            flight.finished.wait(lock, [&] { return flight.generation != joined; });
            if (flight.token) return *flight.token;
            return fail(flight.error);
        }
        flight.running = true;
    }
    Result<std::string> outcome = fail("token refresh failed");
    try {
        outcome = refresh(app, config);
    } catch (const std::exception& e) {
        outcome = fail(e.what());  // waiters must still be released
    }
    {
        std::lock_guard lock(flight.mutex);
        flight.running = false;
        ++flight.generation;
        flight.token = outcome ? std::optional<std::string>(*outcome) : std::nullopt;
        flight.error = outcome ? std::string() : outcome.error();
    }
    flight.finished.notify_all();
    return outcome;
}

void expire_session(AppHandle& app, std::string_view message, std::uint64_t session) {
    {
        auto& slot = app.auth_state().tokens;
        std::lock_guard lock(slot.mutex);
        if (slot.session != session) return;  // a later session is not this refresh's to end
        (void)delete_stored_tokens(app);
        slot.value.reset();
    }
    app.emit_event("auth:error", Json(std::string(message)));
}

}  // namespace vaxel
