#pragma once
// Who is signed in: the identity provider's profile (cached) and the
// service's view of the session.
#include <optional>
#include <string>

#include "auth/auth_state.hpp"
#include "core/app_handle.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace vaxel {

struct SessionInfo {
    std::optional<std::string> org_uuid;
    std::optional<std::string> workspace_uuid;
    std::optional<std::string> scope_kind;
    bool can_read = false;
    bool can_write = false;
    Json raw;
};

// The profile from a userinfo answer: "name" (else given and family names),
// "email", "picture"; each counted only when a string that is not blank, trimmed.
UserProfile profile_from_userinfo(const Json& answer);
// The session fields as sent: strings unchanged, flags only when booleans.
SessionInfo session_from_answer(Json answer);

// {"name":…,"email":…,"avatarUrl":…} with null for absent texts.
OrderedJson serialize_user_profile(const UserProfile& profile);
// {"orgUuid","workspaceUuid","scopeKind","canRead","canWrite","raw"}
OrderedJson serialize_session_info(const SessionInfo& info);

// The cached profile, or one fetched from the identity provider and cached.
Result<UserProfile> user_profile(AppHandle& app);
// The service's "/v1/session" answer.
Result<SessionInfo> whoami(AppHandle& app);

}  // namespace vaxel
