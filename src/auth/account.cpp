#include "auth/account.hpp"

#include <chrono>

#include <fmt/format.h>

#include "auth/access_token.hpp"
#include "auth/auth_config.hpp"
#include "core/json_read.hpp"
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

enum class ReadFailure { Send, Parse };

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
    if (answer->body_error) return std::unexpected(std::pair{ReadFailure::Parse, net::body_error()});
    std::optional<Json> value = parse_json(answer->body);
    if (!value) return std::unexpected(std::pair{ReadFailure::Parse, net::body_error()});
    return JsonAnswer{answer->status, std::move(*value)};
}

bool is_success(int status) { return status >= 200 && status <= 299; }

// Decodes one UTF-8 character at `i`; invalid bytes count as a one-byte non-space.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
    auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (b < 0x80) {
        len = 1;
        return b;
    }
    if ((b & 0xE0) == 0xC0 && cont(1)) {
        len = 2;
        return ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
    }
    if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        len = 3;
        return ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    }
    if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        len = 4;
        return ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
    }
    len = 1;
    return 0xFFFD;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The member's trimmed text when it is a string that is not blank.
std::optional<std::string> counted(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    std::string text = trim_unicode_whitespace(it->get_ref<const std::string&>());
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> string_member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool bool_member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

OrderedJson text_or_null(const std::optional<std::string>& text) { return text ? OrderedJson(*text) : OrderedJson(nullptr); }

}  // namespace

std::string trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 1;
        if (!is_white_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    // Walk forward, remembering where the last non-space character ends.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        std::size_t len = 1;
        char32_t c = decode_at(text, i, len);
        i += len;
        if (!is_white_space(c)) end = i;
    }
    return std::string(text.substr(begin, end - begin));
}

UserProfile profile_from_userinfo(const Json& answer) {
    UserProfile profile;
    if (!answer.is_object()) return profile;
    profile.name = counted(answer, "name");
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
    if (!is_success(answer->status)) {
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
    if (!is_success(answer->status)) {
        return fail(fmt::format("session endpoint returned {}: {}", net::http_status_text(answer->status),
                                compact(answer->value)));
    }
    return session_from_answer(std::move(answer->value));
}

}  // namespace vaxel
