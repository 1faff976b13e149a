#pragma once
// Shared state of the stand-in service, handed to every route file.
//
// One State lives per standin::Server. Route files keep their demo records in
// `data` (a JSON document, one member per domain, e.g. data["projects"]) and
// must hold `mutex` while they read or change it. Identity records (users,
// codes, tokens) live behind their own lock inside State; use the member
// functions, never the fields, so a route can call authorized() while it holds
// `mutex`.
//
// Helpers at the end (send_json, send_error, require_auth, decode_component)
// keep the answers of all routes alike.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "build_settings.hpp"
#include "core/json.hpp"

namespace standin {

using Json = vaxel::Json;

// A demo account at the identity provider and its place in the service.
struct User {
    std::string id;             // identity provider's subject, "user_…"
    std::string email;
    std::string given_name;
    std::string family_name;
    std::string username;
    std::string org_uuid;
    std::string org_name;
    std::string workspace_uuid;
    std::string scope_kind;     // "workspace" or "org"
    bool can_read = true;
    bool can_write = true;
};

// What a test gets from State::issue_tokens / Server::issue_tokens.
struct TokenPair {
    std::string access;
    std::string refresh;
};

class State {
public:
    // ---- set by the server before the route files run ----
    bool seed_demo_data = true;  // false: start with no demo records (tests seed their own)
    bool fast = false;           // routes that simulate slow work shorten their waits
    std::string base_url;        // "https://127.0.0.1:PORT" once the server listens
    // The one client registered at the identity provider (a public client).
    std::string client_id = VAXEL_CLIENT_ID;
    std::string redirect_uri = "vaxel://auth/callback";

    // ---- demo data of the route files ----
    std::mutex mutex;  // guards `data`
    Json data = Json::object();

    // ---- clock ----
    // Seconds since the Unix epoch, plus whatever advance_clock added. Tokens
    // expire by this clock, so a test can let them run out without waiting.
    std::int64_t now() const;
    void advance_clock(std::int64_t seconds);

    // ---- ids ----
    std::string new_uuid();                        // random RFC 4122 version-4 text
    std::string new_id(std::string_view prefix);   // prefix + "_" + 24 URL-safe characters
    static std::string random_token(std::size_t bytes);  // URL-safe base64 of random bytes

    // ---- identity ----
    void add_user(User user);                 // the first user added is the current one
    std::optional<User> user(const std::string& id) const;
    std::vector<User> users() const;
    std::optional<User> current_user() const;  // the account the authorize page approves
    bool set_current_user(const std::string& id);

    // Access tokens live this many seconds (default 3600).
    void set_token_lifetime(std::int64_t seconds);
    std::int64_t token_lifetime() const;

    // Tokens for the current user, as if a sign-in had completed.
    TokenPair issue_tokens(std::int64_t expires_in);
    // A token accepted for the current user whatever the clock says.
    void accept_token(std::string token);

    // The user whose bearer token (Authorization: Bearer …) this request
    // carries, when the token was issued here and has not expired, or is an
    // accepted token.
    std::optional<User> authorized_user(const httplib::Request& req) const;
    bool authorized(const httplib::Request& req) const { return authorized_user(req).has_value(); }

    // The next authorize request redirects with this error (and state)
    // instead of a code, once.
    void script_authorize_error(std::string error, std::string description = {});

    // ---- used by the identity routes ----
    struct AuthCode {
        std::string client_id, redirect_uri, challenge, scope, user_id;
        std::int64_t expires_at = 0;
    };
    struct RefreshRecord {
        std::string client_id, scope, user_id;
        bool used = false;
    };
    struct AccessRecord {
        std::string user_id, scope;
        std::int64_t expires_at = 0;
    };
    std::string store_code(AuthCode code);
    // Takes the code out (codes are single use, whatever happens next).
    std::optional<AuthCode> take_code(const std::string& code);
    // Issues an access token (and a refresh token when `with_refresh`).
    TokenPair issue(const std::string& user_id, const std::string& client_id,
                    const std::string& scope, bool with_refresh);
    // Marks the refresh token used; absent when unknown or already used.
    std::optional<RefreshRecord> redeem_refresh(const std::string& token);
    std::optional<std::pair<std::string, std::string>> take_authorize_error();

private:
    mutable std::mutex identity_mutex_;
    std::vector<User> users_;
    std::string current_user_;
    std::int64_t token_lifetime_ = 3600;
    std::map<std::string, AuthCode> codes_;
    std::map<std::string, AccessRecord> access_;
    std::map<std::string, RefreshRecord> refresh_;
    std::set<std::string> accepted_;
    std::optional<std::pair<std::string, std::string>> authorize_error_;
    std::atomic<std::int64_t> clock_offset_{0};
};

// ---- helpers for route handlers ----

// Writes `body` as compact JSON with the status.
void send_json(httplib::Response& res, int status, const Json& body);
// {"error": code, "message": message} with the status.
void send_error(httplib::Response& res, int status, std::string_view code, std::string_view message);
// True when the request carries a valid bearer token; otherwise answers
// 401 {"error":"unauthorized",…} with WWW-Authenticate and returns false.
bool require_auth(const State& state, const httplib::Request& req, httplib::Response& res);
// Percent-decodes one path segment or form value ("+" stays "+" unless `plus_is_space`).
std::string decode_component(std::string_view text, bool plus_is_space = false);
// application/x-www-form-urlencoded pairs in order; absent when an escape is malformed.
std::optional<std::vector<std::pair<std::string, std::string>>> parse_form(std::string_view body);

}  // namespace standin
