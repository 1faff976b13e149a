/*
 * Fetches the signed-in user's profile and the service's view of the session, and converts both
 * from the received JSON into records and back into ordered JSON. Both fetches take a token from
 * get_access_token, which may refresh it first, then go through get_json and check the status
 * themselves before reading any field. The profile is cached in the auth state's profile slot,
 * whose lock is not held during the request; the session is asked for afresh on each call.
 */
#include "auth/account.hpp"

#include <chrono>

#include <fmt/format.h>

#include "auth/access_token.hpp"
#include "auth/auth_config.hpp"
#include "core/json_read.hpp"
#include "core/white_space.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"

namespace vaxel {
namespace {

constexpr std::chrono::seconds account_request_timeout{30};

// A GET with the bearer token, read whole and parsed as JSON.
struct JsonAnswer {
    int status = 0;
    Json value;
};

// Tells the callers which error text to build: Send when no answer came back, Parse when a success
// answer's body broke off or a body is not valid JSON.
enum class ReadFailure { Send, Parse };

// A status outside 2xx is not a failure here: when its body parses, the answer is returned with
// its status, so callers must check the status before using the value.
std::expected<JsonAnswer, std::pair<ReadFailure, net::HttpError>> get_json(AppHandle& app, const std::string& url,
                                                                          const std::string& token) {
    net::HttpRequest request;
    request.url = url;
    request.headers = {{"Authorization", "Bearer " + token}};
    request.timeout = account_request_timeout;
    request.extra_root_pem = app.settings().extra_ca_pem;
    net::secure_redirects(request, app.settings().allow_loopback_http);
    auto answer = net::http_send(request);
    if (!answer) return std::unexpected(std::pair{ReadFailure::Send, answer.error()});
    // An error answer keeps its status with as much of its body as arrived.
    if (answer->body_error && net::is_success_status(answer->status))
        return std::unexpected(std::pair{ReadFailure::Parse, net::body_error()});
    std::optional<Json> value = parse_json(answer->body);
    if (!value) return std::unexpected(std::pair{ReadFailure::Parse, net::body_error()});
    return JsonAnswer{answer->status, std::move(*value)};
}

// The member's trimmed text when it is a string that is not blank.
std::optional<std::string> counted(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    // A text of spaces becomes empty here and then counts as absent, while " Ann " gives "Ann".
    std::string text(trim_white_space(it->get_ref<const std::string&>()));
    if (text.empty()) return std::nullopt;
    return text;
}

// Unlike counted, passes the string on untrimmed, and an empty string stays present rather than
// absent.
std::optional<std::string> string_member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A missing member, a null, the number 1 and the text "true" read as false, so a right is reported
// only for a literal true.
bool bool_member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

OrderedJson text_or_null(const std::optional<std::string>& text) { return text ? OrderedJson(*text) : OrderedJson(nullptr); }

}  // namespace

UserProfile profile_from_userinfo(const Json& answer) {
    UserProfile profile;
    if (!answer.is_object()) return profile;
    profile.name = counted(answer, "name");
    // The fallback applies to a blank name as well as a missing one: name " " with given_name
    // "Ann" and family_name "Lee" gives "Ann Lee", and without a family_name just "Ann".
    if (!profile.name) {
        auto given = counted(answer, "given_name");
        auto family = counted(answer, "family_name");
        if (given && family) profile.name = *given + " " + *family;
        else if (given) profile.name = given;
        else if (family) profile.name = family;
    }
    profile.email = counted(answer, "email");
    profile.avatar_url = counted(answer, "picture");
    return profile;
}

SessionInfo session_from_answer(Json answer) {
    SessionInfo info;
    if (answer.is_object()) {
        info.org_uuid = string_member(answer, "orgUuid");
        info.workspace_uuid = string_member(answer, "workspaceUuid");
        info.scope_kind = string_member(answer, "scopeKind");
        info.can_read = bool_member(answer, "canRead");
        info.can_write = bool_member(answer, "canWrite");
    }
    // Moved last, since the fields above are copied out of the answer; an answer that is not an
    // object is kept here too, with the other fields at their defaults.
    info.raw = std::move(answer);
    return info;
}

OrderedJson serialize_user_profile(const UserProfile& profile) {
    OrderedJson out = OrderedJson::object();
    out["name"] = text_or_null(profile.name);
    out["email"] = text_or_null(profile.email);
    out["avatarUrl"] = text_or_null(profile.avatar_url);
    return out;
}

OrderedJson serialize_session_info(const SessionInfo& info) {
    OrderedJson out = OrderedJson::object();
    out["orgUuid"] = text_or_null(info.org_uuid);
    out["workspaceUuid"] = text_or_null(info.workspace_uuid);
    out["scopeKind"] = text_or_null(info.scope_kind);
    out["canRead"] = info.can_read;
    out["canWrite"] = info.can_write;
    // The raw answer keeps the sorted member order of a parsed value.
    out["raw"] = OrderedJson::parse(compact(info.raw));
    return out;
}

Result<UserProfile> user_profile(AppHandle& app) {
    {
        // The lock covers only the look-up and the copy, so callers are not held up by a request
        // in progress. Callers that find the slot empty together each fetch, and a failed fetch
        // stores nothing, so the next call tries again.
        auto& slot = app.auth_state().profile;
        std::lock_guard lock(slot.mutex);
        if (slot.value) return *slot.value;
    }
    const AuthConfig config = auth_config(app.settings());
    auto token = get_access_token(app);
    if (!token) return fail(token.error());

    auto answer = get_json(app, config.userinfo_url, *token);
    if (!answer) {
        const auto& [stage, error] = answer.error();
        if (stage == ReadFailure::Send) return fail("profile request failed: " + net::http_error_text(error));
        return fail("profile response parse failed: " + net::http_error_text(error));
    }
    if (!net::is_success_status(answer->status)) {
        return fail(fmt::format("userinfo endpoint returned {}: {}", net::http_status_text(answer->status),
                                compact(answer->value)));
    }
    UserProfile profile = profile_from_userinfo(answer->value);
    {
        auto& slot = app.auth_state().profile;
        std::lock_guard lock(slot.mutex);
        slot.value = profile;
    }
    return profile;
}

Result<SessionInfo> whoami(AppHandle& app) {
    const AuthConfig config = auth_config(app.settings());
    auto token = get_access_token(app);
    if (!token) return fail(token.error());

    auto answer = get_json(app, config.api_base + "/v1/session", *token);
    if (!answer) {
        const auto& [stage, error] = answer.error();
        if (stage == ReadFailure::Send) return fail("session request failed: " + net::error_chain_text(error));
        return fail("session response parse failed: " + net::http_error_text(error));
    }
    if (!net::is_success_status(answer->status)) {
        return fail(fmt::format("session endpoint returned {}: {}", net::http_status_text(answer->status),
                                compact(answer->value)));
    }
    // Hands the value over whole, because the session keeps the complete answer in raw.
    return session_from_answer(std::move(answer->value));
}

}  // namespace vaxel
