// The product's settings as compiled into a product build: built and run only
// in a product configuration (scripts/release-check.sh), where test builds'
// allowances must be absent. The black-box half is tests/release/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/save_file.hpp"
#include "build_settings.hpp"
#include "net/build_service_settings.hpp"
#include "net/http_client.hpp"
#include "net/trust_anchors.hpp"
#include "shell/app_context.hpp"
#include "update/update_client.hpp"

// Stops the compile rather than the run, so a test build cannot report these checks as passed.
static_assert(VAXEL_TEST_BUILD == 0, "these checks belong to product builds");

namespace vaxel {
namespace {

TEST(ProductSettings, talk_to_the_service_over_https_trusting_public_roots_only) {
    const ServiceSettings& settings = build_service_settings();
    EXPECT_TRUE(settings.identity_base.starts_with("https://")) << settings.identity_base;
    EXPECT_TRUE(settings.api_base.starts_with("https://")) << settings.api_base;
    // Both additional sources of trust must be empty while the public roots are present, so the
    // trust list can be neither widened nor missing.
    EXPECT_TRUE(settings.extra_ca_pem.empty());
    EXPECT_TRUE(net::build_test_root_pem().empty());
    EXPECT_FALSE(net::public_root_pem().empty());
}

TEST(ProductSettings, refuse_plain_http_on_loopback_for_storage_links_updates_and_redirects) {
    const ServiceSettings& settings = build_service_settings();
    // Loopback spelled as an IPv4 address, a name and an IPv6 address, with and without a port,
    // since each spelling has to be recognised separately.
    for (const char* url : {"http://127.0.0.1:9/file?X-Amz-Signature=s", "http://localhost/file", "http://[::1]:8080/x"}) {
        EXPECT_EQ(refuse_transfer_address(settings, url), "the address handed out is not https (http:)") << url;
        EXPECT_FALSE(check_update_url(url, settings.allow_loopback_http)) << url;
    }
    net::HttpRequest request;
    net::secure_redirects(request, settings.allow_loopback_http);
    // Compares the whole list, so a leftover http entry beside https fails too.
    EXPECT_EQ(request.redirect_schemes, std::vector<std::string>{"https"});
}

TEST(ProductSettings, without_a_configured_key_updates_are_refused_before_any_request) {
    // The key is fixed at compile time, and the refusal below can only occur when it is empty.
    if (!std::string_view(VAXEL_UPDATE_PUBKEY).empty()) GTEST_SKIP() << "this product build has an update key";
    const AppContext context = build_app_context(EmbeddedAssets{});
    const UpdaterSettings updater =
        updater_settings(context.app_config.plugins.at("updater"), "0.0.1", "/nonexistent", build_service_settings());
    auto checked = check_for_update(updater);
    ASSERT_FALSE(checked);
    // The exact text shows that the missing key caused the refusal, not a failed connection.
    EXPECT_EQ(checked.error(), "updates are not available in this build: no update-signature public key is configured");
}

}  // namespace
}  // namespace vaxel
