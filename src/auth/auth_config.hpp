#pragma once
// The fixed sign-in and service settings, built afresh from the settings on
// every call (nothing caches them).
#include <string>

#include "core/settings.hpp"

namespace vaxel {

struct AuthConfig {
    std::string authorize_url;  // "{identity}/oauth/authorize"
    std::string token_url;      // "{identity}/oauth/token"
    std::string userinfo_url;   // "{identity}/oauth/userinfo"
    std::string client_id;
    std::string redirect_uri;   // "vaxel://auth/callback"
    std::string scopes;         // sent as the authorize request's "scope"
    std::string api_base;       // no trailing slash; request paths are appended directly

    bool operator==(const AuthConfig&) const = default;
};

inline constexpr const char* redirect_uri_text = "vaxel://auth/callback";
inline constexpr const char* scopes_text = "email profile user:org:read offline_access";

AuthConfig auth_config(const ServiceSettings& settings);

}  // namespace vaxel
