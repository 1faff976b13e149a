/*
 * Turns the build's compile-time constants into one settings object that callers share by
 * reference.
 */
#include "net/build_service_settings.hpp"

#include "build_settings.hpp"
#include "net/trust_anchors.hpp"

namespace vaxel {

const ServiceSettings& build_service_settings() {
    // Built on the first call, thread-safely, and kept until the program exits.
    static const ServiceSettings settings{
        .app_identifier = VAXEL_APP_ID,
        .identity_base = std::string("https://") + VAXEL_IDENTITY_HOST,
        .api_base = std::string("https://") + VAXEL_API_HOST,
        .client_id = VAXEL_CLIENT_ID,
        .site_url = VAXEL_SITE_URL,
        .extra_ca_pem = std::string(net::build_test_root_pem()),
        .allow_loopback_http = VAXEL_TEST_BUILD != 0,
    };
    return settings;
}

}  // namespace vaxel
