// The compiled-in configuration: window, policy, plug-in settings, package.
#include <gtest/gtest.h>

#include <utility>

#include "build_settings.hpp"
#include "shell/app_context.hpp"

namespace vaxel {
// A const object at namespace scope is private to its source file unless declared extern, so the
// definition has to be extern as well for this to link.
extern const EmbeddedAssets test_fixture_assets;
}

namespace {

TEST(ContentSecurityPolicy, is_built_from_its_template_with_every_host_a_setting) {
    // Six different names, so a host placed in the wrong directive changes the text. The first one
    // is expected twice, under script-src and frame-src, and the last three together under
    // img-src.
    const vaxel::CspHosts hosts{"pay.example", "hooks.pay.example", "api.pay.example",
                                "img1.id.example", "img2.id.example", "icons.example"};
    EXPECT_EQ(vaxel::content_security_policy(hosts),
              "default-src 'self'; "
              "script-src 'self' https://pay.example; "
              "style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: https://img1.id.example https://img2.id.example https://icons.example; "
              "frame-src https://pay.example https://hooks.pay.example; "
              "connect-src ipc: http://ipc.localhost https://api.pay.example");
}

TEST(AppContext, holds_the_one_window_and_the_product_identity) {
    const auto context = vaxel::build_app_context(vaxel::test_fixture_assets);
    const auto& config = context.app_config;
    EXPECT_EQ(config.product_name, "Vaxel");
    EXPECT_EQ(config.version, VAXEL_VERSION);  // the build's one version
    EXPECT_EQ(config.identifier, "com.vaxel.client");  // names stored credentials and data: must not change

    // Must stop the test on failure, since the first element is read straight after.
    ASSERT_EQ(config.windows.size(), 1u);
    const auto& w = config.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_TRUE(w.create);
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Vaxel");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 800);
    EXPECT_EQ(w.min_width, 960);
    EXPECT_EQ(w.min_height, 600);
    EXPECT_FALSE(w.max_width || w.max_height);
    EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.decorations && w.visible);
    EXPECT_FALSE(w.fullscreen || w.maximized || w.center || w.incognito);
    EXPECT_EQ(w.title_bar_style, vaxel::TitleBarStyle::Overlay);

    EXPECT_EQ(context.package_info.name, "Vaxel");
    EXPECT_EQ(context.package_info.version, vaxel::parse_semver(config.version).value());
    EXPECT_EQ(context.package_info.description.size(), 24u);
    EXPECT_EQ(context.package_info.package_name.size(), 11u);

    // The icon: a tile with rounded corners, each pixel either fully opaque or fully clear.
    const auto icon = context.default_window_icon;
    // 32 by 32 pixels of 4 bytes make 4096. The check has to stop the test, because the last alpha
    // read below is at index (31 * 32 + 31) * 4 + 3 = 4095.
    ASSERT_EQ(icon.size(), 32u * 32u * 4u);
    // Rows are stored one after another and alpha is a pixel's fourth byte: pixel (16, 16) is read
    // at (16 * 32 + 16) * 4 + 3 = 2115. Widening to int makes a failure print a number instead of
    // a character.
    const auto alpha = [&](std::size_t x, std::size_t y) { return int{icon[(y * 32 + x) * 4 + 3]}; };
    std::size_t opaque = 0;
    for (std::size_t y = 0; y < 32; ++y)
        for (std::size_t x = 0; x < 32; ++x) {
            EXPECT_TRUE(alpha(x, y) == 0 || alpha(x, y) == 255) << x << "," << y;
            opaque += alpha(x, y) == 255;
        }
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
    // The centre and the middle of each edge must be opaque, which shows that the tile reaches all
    // four sides and is not merely a smaller shape inside the square.
    for (const auto& [x, y] : {std::pair{16, 16}, {0, 16}, {31, 16}, {16, 0}, {16, 31}})
        EXPECT_EQ(alpha(x, y), 255) << x << "," << y;
    // The product is taken before the division: 9216 / 10 gives 921, so at least 922 of the 1024
    // pixels are opaque and at most 102 may be clear.
    EXPECT_GT(opaque, 32u * 32u * 9 / 10);  // only the four rounded corners are clear
    EXPECT_LT(opaque, 32u * 32u);
    // The context serves the record it was given.
    EXPECT_TRUE(context.assets.get("/index.html"));
}

TEST(AppContext, policy_admits_the_bridge_but_not_the_service) {
    const auto context = vaxel::build_app_context(vaxel::test_fixture_assets);
    const auto& csp = context.app_config.security.csp;
    // Ties the configured policy to the template and this build's hosts; the checks after it hold
    // whatever those hosts are.
    EXPECT_EQ(csp, vaxel::content_security_policy(vaxel::build_csp_hosts()));
    // The trailing space requires another source after the bridge's address, and keeps a longer
    // host name that merely starts the same from matching.
    EXPECT_NE(csp.find("connect-src ipc: http://ipc.localhost "), std::string::npos);
    EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
    // The search names the directive because 'unsafe-inline' on its own is legitimately present in
    // style-src.
    EXPECT_EQ(csp.find("script-src 'self' 'unsafe-inline'"), std::string::npos);
}

TEST(AppContext, plugin_settings_name_the_scheme_and_the_update_feed) {
    const auto context = vaxel::build_app_context(vaxel::test_fixture_assets);
    const auto& plugins = context.app_config.plugins;
    std::vector<std::string> names;
    for (const auto& [name, value] : plugins.items()) names.push_back(name);
    // Comparing the full list makes an added plug-in fail as well as a lost one.
    EXPECT_EQ(names, (std::vector<std::string>{"deep-link", "updater"}));
    EXPECT_EQ(vaxel::deep_link_schemes(context.app_config), std::vector<std::string>{"vaxel"});
    const auto& updater = plugins["updater"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : updater.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey", "windows"}));
    ASSERT_EQ(updater["endpoints"].size(), 1u);
    const auto endpoint = updater["endpoints"][0].get<std::string>();
    // Only the two ends are fixed, so the host in between can differ from build to build.
    EXPECT_TRUE(endpoint.starts_with("https://") && endpoint.ends_with("/latest.json")) << endpoint;
    EXPECT_EQ(updater["windows"]["installMode"], "passive");
}

TEST(WindowConfig, title_bar_style_reads_case_insensitively) {
    // Letter case is ignored but nothing is trimmed: "overlay" with a trailing space is an unknown
    // word, and unknown or empty text falls back to Visible.
    const std::pair<const char*, vaxel::TitleBarStyle> cases[] = {
        {"overlay", vaxel::TitleBarStyle::Overlay},         {"Overlay", vaxel::TitleBarStyle::Overlay},
        {"TRANSPARENT", vaxel::TitleBarStyle::Transparent}, {"visible", vaxel::TitleBarStyle::Visible},
        {"", vaxel::TitleBarStyle::Visible},                {"overlay ", vaxel::TitleBarStyle::Visible},
    };
    for (const auto& [text, style] : cases) EXPECT_EQ(vaxel::parse_title_bar_style(text), style) << text;
}

}  // namespace
