/*
 * Pins the build's service settings: app identifier, https for both base addresses, no slash
 * ending the API base, a 16-character client id.
 */
#include <gtest/gtest.h>

#include "core/settings.hpp"
#include "net/build_service_settings.hpp"

TEST(BuildSettings, service_addresses_are_https_without_trailing_slash) {
    const auto& s = vaxel::build_service_settings();
    EXPECT_EQ(s.app_identifier, "com.vaxel.client");
    EXPECT_TRUE(s.api_base.starts_with("https://"));
    EXPECT_FALSE(s.api_base.ends_with("/"));
    EXPECT_TRUE(s.identity_base.starts_with("https://"));
    EXPECT_EQ(s.client_id.size(), 16u);
}
