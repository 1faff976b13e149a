// The identity provider: OAuth 2.0 authorization code with PKCE (S256) for
// one public client, rotating refresh tokens, and userinfo.
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <set>

#include "standin/routes.hpp"

namespace standin {

namespace {

// Added to state.now() when a code is stored. The code is refused as soon as the clock reaches the
// sum: stored at 1000, it still works at 1599 and no longer at 1600.
constexpr std::int64_t kCodeLifetime = 600;
// The scopes authorize accepts; one unknown scope refuses the whole request. offline_access is the
// one that makes answer_tokens hand out a refresh token.
const std::set<std::string> kScopes = {"openid", "email", "profile", "user:org:read", "offline_access"};

// Computes the S256 challenge that belongs to a verifier. The 32 digest bytes give ten groups of
// four characters and three more for the last two bytes, 43 in all. There is no "=" padding, since
// the result is compared with the client's challenge as text.
std::string base64url_sha256(const std::string& text) {
    std::array<unsigned char, 32> digest{};
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &len, EVP_sha256(), nullptr);
    // The URL form of the alphabet, with "-" and "_" where plain base64 has "+" and "/".
    static constexpr char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= digest.size(); i += 3) {
        unsigned v = (digest[i] << 16) | (digest[i + 1] << 8) | digest[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += a[(v >> s) & 63];
    }
    unsigned v = (digest[30] << 16) | (digest[31] << 8);  // 32 = 30 + 2 left over
    out += a[(v >> 18) & 63];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
    return out;
}

// The PKCE alphabet (RFC 7636: unreserved characters), 43 to 128 long.
bool valid_pkce_text(const std::string& text) {
    // An S256 challenge is exactly 43 characters long and uses only letters, digits, "-" and "_",
    // so the same test serves for the challenge in authorize and the verifier in token.
    if (text.size() < 43 || text.size() > 128) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

// Encodes a name or value for a query: "a b&c" becomes "a+b%26c". It works on bytes, so a
// character of two UTF-8 bytes becomes two escapes, as "é" becomes "%C3%A9".
std::string form_encode(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Splits at spaces and drops empty pieces, so "openid  email " gives two scopes and a blank text
// gives none, which authorize reports as a missing scope.
std::vector<std::string> split_scopes(const std::string& scope) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // start may equal the size, after a trailing space or for empty text. That round adds nothing
    // and moves start past the end, which stops the loop.
    while (start <= scope.size()) {
        auto end = scope.find(' ', start);
        if (end == std::string::npos) end = scope.size();
        if (end > start) out.push_back(scope.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The JSON form of an error, for the token and userinfo endpoints and for those authorize errors
// that may not be sent to the redirect address.
void oauth_error(httplib::Response& res, int status, const std::string& error, const std::string& description) {
    res.set_header("Cache-Control", "no-store");
    send_json(res, status, Json{{"error", error}, {"error_description", description}});
}

void redirect(httplib::Response& res, const std::string& redirect_uri,
              const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string location = redirect_uri;
    // A redirect_uri that already has a query is extended and not given a second "?": "/cb?x=1"
    // goes on with "&code=", while "/cb" gets "?code=".
    char sep = redirect_uri.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [k, v] : pairs) {
        location += sep;
        location += form_encode(k) + "=" + form_encode(v);
        sep = '&';
    }
    res.status = 302;
    res.set_header("Location", location);
    res.set_header("Cache-Control", "no-store");
}

// Checks in two stages. Until the client and the redirect_uri are known to be right, errors are
// answered directly; after that, they travel to the redirect_uri through fail. A new check has to
// go into the stage that fits it.
void authorize(State& state, const httplib::Request& req, httplib::Response& res) {
    for (const auto& key : {"client_id", "redirect_uri", "response_type", "scope", "state", "code_challenge",
                            "code_challenge_method"}) {
        // get_param_value returns just one of several values, so a repeated parameter is refused
        // before any of them is read.
        if (req.get_param_value_count(key) > 1)
            return oauth_error(res, 400, "invalid_request", std::string("parameter given twice: ") + key);
    }
    // Without a known client and its registered redirect there is nowhere safe
    // to send the browser: the error is shown here.
    if (req.get_param_value("client_id") != state.client_id)
        return oauth_error(res, 400, "invalid_client", "unknown client_id");
    const std::string redirect_uri = req.get_param_value("redirect_uri");
    if (redirect_uri != state.redirect_uri)
        return oauth_error(res, 400, "invalid_request", "redirect_uri is not registered for this client");

    std::vector<std::pair<std::string, std::string>> with_state;
    // Returned unchanged with a code as well as with an error, so that the client can match the
    // answer to its request; left out when the client sent none.
    if (req.has_param("state")) with_state.emplace_back("state", req.get_param_value("state"));
    auto fail = [&](const std::string& error, const std::string& description) {
        std::vector<std::pair<std::string, std::string>> pairs = {{"error", error}};
        if (!description.empty()) pairs.emplace_back("error_description", description);
        pairs.insert(pairs.end(), with_state.begin(), with_state.end());
        redirect(res, redirect_uri, pairs);
    };

    // An error set by a test goes ahead of the remaining parameter checks, but comes after the
    // redirect_uri check because that is where it is sent.
    if (auto scripted = state.take_authorize_error()) return fail(scripted->first, scripted->second);
    if (req.get_param_value("response_type") != "code")
        return fail("unsupported_response_type", "only response_type=code is supported");
    // Only the form is checked here. Whether the challenge belongs to the client's verifier shows
    // in token, when the verifier arrives.
    if (!req.has_param("code_challenge") || !valid_pkce_text(req.get_param_value("code_challenge")))
        return fail("invalid_request", "a code_challenge is required");
    if (req.get_param_value("code_challenge_method") != "S256")
        return fail("invalid_request", "code_challenge_method must be S256");
    const std::string scope = req.get_param_value("scope");
    auto scopes = split_scopes(scope);
    if (scopes.empty()) return fail("invalid_scope", "scope is required");
    for (const auto& s : scopes)
        if (!kScopes.contains(s)) return fail("invalid_scope", "unknown scope: " + s);

    // There is no sign-in page: the current user counts as having approved the request at once.
    auto user = state.current_user();
    if (!user) return fail("access_denied", "no account to sign in with");
    // The code is stored with everything token has to compare or pass on later: client,
    // redirect_uri, challenge, scope, user and expiry. The scope is kept as the text the client
    // sent and is split again in answer_tokens.
    std::string code = state.store_code(State::AuthCode{
        .client_id = state.client_id,
        .redirect_uri = redirect_uri,
        .challenge = req.get_param_value("code_challenge"),
        .scope = scope,
        .user_id = user->id,
        .expires_at = state.now() + kCodeLifetime,
    });
    std::vector<std::pair<std::string, std::string>> pairs = {{"code", code}};
    pairs.insert(pairs.end(), with_state.begin(), with_state.end());
    redirect(res, redirect_uri, pairs);
}

// The common end of both grants. The scope decides whether a refresh token is asked for and put
// into the reply, so a refreshed sign-in whose record has offline_access receives a new one.
void answer_tokens(State& state, httplib::Response& res, const std::string& user_id, const std::string& scope) {
    bool offline = std::ranges::count(split_scopes(scope), std::string("offline_access")) > 0;
    TokenPair pair = state.issue(user_id, state.client_id, scope, offline);
    Json body = {{"access_token", pair.access},
                 {"token_type", "Bearer"},
                 {"expires_in", state.token_lifetime()},
                 {"scope", scope}};
    if (offline) body["refresh_token"] = pair.refresh;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Pragma", "no-cache");
    send_json(res, 200, body);
}

void token(State& state, const httplib::Request& req, httplib::Response& res) {
    // rfind with position 0 tests for a prefix, so a content type followed by "; charset=utf-8" is
    // accepted too.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
        return oauth_error(res, 400, "invalid_request", "the body must be application/x-www-form-urlencoded");
    auto pairs = parse_form(req.body);
    if (!pairs) return oauth_error(res, 400, "invalid_request", "malformed form body");
    std::map<std::string, std::string> form;
    for (auto& [k, v] : *pairs) {
        // emplace leaves an existing entry alone and reports false, which is how a repeated
        // parameter shows.
        if (!form.emplace(k, v).second) return oauth_error(res, 400, "invalid_request", "parameter given twice: " + k);
    }
    // An absent parameter reads as empty text; where absence has to be told apart, the code asks
    // form.contains.
    auto value = [&](const std::string& key) {
        auto it = form.find(key);
        return it == form.end() ? std::string() : it->second;
    };
    if (req.has_header("Authorization"))
        return oauth_error(res, 401, "invalid_client", "this client is public and has no secret");
    if (value("client_id") != state.client_id) return oauth_error(res, 401, "invalid_client", "unknown client_id");

    const std::string grant = value("grant_type");
    if (grant.empty()) return oauth_error(res, 400, "invalid_request", "grant_type is required");

    if (grant == "authorization_code") {
        // Stands before take_code, so a request that merely lacks a parameter doesn't use up the
        // code.
        if (!form.contains("code") || !form.contains("redirect_uri") || !form.contains("code_verifier"))
            return oauth_error(res, 400, "invalid_request", "code, redirect_uri and code_verifier are required");
        // A code is spent by its first use, even a failed one: a guessed
        // verifier gets no second try.
        auto code = state.take_code(value("code"));
        if (!code || code->expires_at <= state.now())
            return oauth_error(res, 400, "invalid_grant", "the authorization code is unknown, used or expired");
        if (code->client_id != value("client_id"))
            return oauth_error(res, 400, "invalid_grant", "the code was issued to another client");
        if (code->redirect_uri != value("redirect_uri"))
            return oauth_error(res, 400, "invalid_grant", "redirect_uri does not match the authorize request");
        const std::string verifier = value("code_verifier");
        // The length and alphabet are checked before hashing. The hash must then equal the stored
        // challenge character for character, which proves that the caller is the one who began the
        // sign-in.
        if (!valid_pkce_text(verifier) || base64url_sha256(verifier) != code->challenge)
            return oauth_error(res, 400, "invalid_grant", "code_verifier does not match the code_challenge");
        return answer_tokens(state, res, code->user_id, code->scope);
    }
    if (grant == "refresh_token") {
        if (!form.contains("refresh_token"))
            return oauth_error(res, 400, "invalid_request", "refresh_token is required");
        // Refresh tokens rotate: each is accepted once.
        auto record = state.redeem_refresh(value("refresh_token"));
        if (!record || record->client_id != value("client_id"))
            return oauth_error(res, 400, "invalid_grant", "the refresh token is unknown or was already used");
        // The new tokens take user and scope from the stored record; a scope in the form is not
        // read.
        return answer_tokens(state, res, record->user_id, record->scope);
    }
    oauth_error(res, 400, "unsupported_grant_type", "unsupported grant_type: " + grant);
}

// The first UTF-8 character, whole.
std::string first_character(const std::string& text) {
    // Bytes whose top two bits are 10 continue a UTF-8 character, so n moves past them: "É" is two
    // bytes and comes back whole. Cutting after one byte would put invalid text into the avatar's
    // SVG. An empty name gives empty text.
    std::size_t n = text.empty() ? 0 : 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(0, n);
}

// sub and user_id carry the same id. The picture address has to fit the avatar route below, which
// takes the id from between "/avatars/" and ".svg".
Json userinfo_of(const State& state, const User& u) {
    return Json{{"sub", u.id},
                {"user_id", u.id},
                {"name", u.given_name + " " + u.family_name},
                {"given_name", u.given_name},
                {"family_name", u.family_name},
                {"preferred_username", u.username},
                {"email", u.email},
                {"email_verified", true},
                {"picture", state.base_url + "/avatars/" + u.id + ".svg"}};
}

}  // namespace

// The handlers keep a reference to state, so it has to outlive the routes.
void add_identity_routes(Routes& routes, State& state) {
    routes.get("/oauth/authorize", [&state](const httplib::Request& req, httplib::Response& res, const Captures&) {
        authorize(state, req, res);
    });
    routes.post("/oauth/token", [&state](const httplib::Request& req, httplib::Response& res, const Captures&) {
        token(state, req, res);
    });
    routes.get("/oauth/userinfo", [&state](const httplib::Request& req, httplib::Response& res, const Captures&) {
        auto user = state.authorized_user(req);
        if (!user) {
            res.set_header("WWW-Authenticate", R"(Bearer error="invalid_token")");
            return oauth_error(res, 401, "invalid_token", "the access token is missing, unknown or expired");
        }
        send_json(res, 200, userinfo_of(state, *user));
    });
    // The profile picture: the user's initials on a coloured disc.
    routes.get("/avatars/([^/]+)\\.svg", [&state](const httplib::Request&, httplib::Response& res, const Captures& c) {
        // The capture stops before the ".svg", so c[0] is the bare user id that userinfo_of put
        // into the address.
        auto user = state.user(c[0]);
        if (!user) return send_error(res, 404, "not_found", "no such user");
        std::string initials = first_character(user->given_name) + first_character(user->family_name);
        res.set_content(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 96 96\">"
            "<circle cx=\"48\" cy=\"48\" r=\"48\" fill=\"#3b5b8c\"/>"
            "<text x=\"48\" y=\"60\" font-family=\"sans-serif\" font-size=\"36\" fill=\"#fff\" "
            "text-anchor=\"middle\">" + initials + "</text></svg>",
            "image/svg+xml");
    });
}

}  // namespace standin
