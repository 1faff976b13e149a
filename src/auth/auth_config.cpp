/*
 * Derives the endpoint addresses by appending fixed paths to the identity base, so a base that
 * ended in a slash would give a double slash.
 */
#include "auth/auth_config.hpp"

namespace vaxel {

AuthConfig auth_config(const ServiceSettings& settings) {
    return AuthConfig{
        .authorize_url = settings.identity_base + "/oauth/authorize",
        .token_url = settings.identity_base + "/oauth/token",
        .userinfo_url = settings.identity_base + "/oauth/userinfo",
        .client_id = settings.client_id,
        .redirect_uri = redirect_uri_text,
        .scopes = scopes_text,
        .api_base = settings.api_base,
    };
}

}  // namespace vaxel
