/*
 * Assembles the application's fixed description from constants and build settings: window, content
 * policy, plug-in settings, package data and icon. build_app_context calls the helpers and moves
 * their results into one AppContext. The plug-in settings are a JSON tree, and deep_link_schemes
 * later reads the URL schemes back out of it, so the key names in both places must agree.
 */
#include "shell/app_context.hpp"

#include <fmt/format.h>

#include <cmath>

#include "build_settings.hpp"

namespace vaxel {
namespace {

constexpr std::string_view kProductName = "Vaxel";
constexpr std::string_view kVersion = VAXEL_VERSION;

// Directive by directive, in this order; {} are the hosts, each an https origin.
constexpr std::string_view kPolicyTemplate =
    "default-src 'self'; "
    "script-src 'self' https://{pay_script}; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: https://{image_1} https://{image_2} https://{favicon}; "
    "frame-src https://{pay_script} https://{pay_hooks}; "
    "connect-src ipc: http://ipc.localhost https://{pay_api}";

WindowConfig main_window() {
    WindowConfig w;
    w.label = "main";
    w.create = true;
    w.url = "index.html";
    w.title = std::string(kProductName);
    w.width = 1280;
    w.height = 800;
    w.min_width = 960;
    w.min_height = 600;
    w.title_bar_style = TitleBarStyle::Overlay;
    w.hidden_title = true;
    return w;
}

OrderedJson plugin_settings() {
    OrderedJson plugins = OrderedJson::object();
    // The nested braces become {"desktop": {"schemes": ["vaxel"]}}, the path that
    // deep_link_schemes follows.
    plugins["deep-link"] = {{"desktop", {{"schemes", {"vaxel"}}}}};
    OrderedJson updater = OrderedJson::object();
    updater["endpoints"] = {fmt::format("https://{}/latest.json", VAXEL_RELEASE_HOST)};
    updater["pubkey"] = VAXEL_UPDATE_PUBKEY;
    updater["windows"] = {{"installMode", "passive"}};
    plugins["updater"] = std::move(updater);
    return plugins;
}

// The window icon: a teal tile with a light "V", drawn once at compile time.
constexpr WindowIcon draw_window_icon() {
    // Starts as all zeros, so a pixel that is skipped below stays fully transparent.
    WindowIcon icon{};
    constexpr double side = kWindowIconSide;
    for (std::size_t y = 0; y < kWindowIconSide; ++y) {
        for (std::size_t x = 0; x < kWindowIconSide; ++x) {
            // Distances are measured from the pixel's centre, hence the half.
            const double px = static_cast<double>(x) + 0.5, py = static_cast<double>(y) + 0.5;
            // Rounded square with corner radius 7.
            const double cx = px < 7 ? 7 - px : (px > side - 7 ? px - (side - 7) : 0);
            // cx and cy are zero except within 7 pixels of an edge, so only corners can fail the
            // circle test. The first pixel has 6.5 and 6.5, and 84.5 is above 49: outside.
            const double cy = py < 7 ? 7 - py : (py > side - 7 ? py - (side - 7) : 0);
            const bool inside = cx * cx + cy * cy <= 49.0;
            // The two strokes of the V meet at (16, 25) and start at (8, 8) and (24, 8).
            const auto near_stroke = [&](double x0, double y0) {
                const double dx = 16 - x0, dy = 25 - y0;
                // t is the pixel's position along the stroke, 0 at its start and 1 at the foot of
                // the V. For pixel (12, 16) on the left stroke it is 180.5 / 353, about 0.51.
                const double t = ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy);
                if (t < 0 || t > 1) return false;
                const double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
                // Compares squared distances, which avoids a square root: within 2 pixels of the
                // line, so a stroke is 4 wide.
                return ex * ex + ey * ey <= 4.0;
            };
            const bool stroke = near_stroke(8, 8) || near_stroke(24, 8);
            // Four bytes per pixel, row after row: red, green, blue, then opacity.
            const std::size_t i = (y * kWindowIconSide + x) * 4;
            if (!inside) continue;  // transparent
            icon[i + 0] = stroke ? 0xf7 : 0x0e;
            icon[i + 1] = stroke ? 0xf8 : 0x6b;
            icon[i + 2] = stroke ? 0xf5 : 0x5c;
            icon[i + 3] = 0xff;
        }
    }
    return icon;
}

constexpr WindowIcon kWindowIcon = draw_window_icon();

}  // namespace

TitleBarStyle parse_title_bar_style(std::string_view text) {
    std::string low(text);
    // Folds ASCII letters only, so the result does not depend on the locale.
    for (auto& c : low) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (low == "transparent") return TitleBarStyle::Transparent;
    if (low == "overlay") return TitleBarStyle::Overlay;
    // Unknown or empty text falls back to the visible bar without an error.
    return TitleBarStyle::Visible;
}

std::string content_security_policy(const CspHosts& hosts) {
    // The template is parsed at run time, so a placeholder without a matching argument shows up
    // only as an exception here. Names rather than positions let pay_script appear twice.
    return fmt::format(fmt::runtime(kPolicyTemplate), fmt::arg("pay_script", hosts.pay_script),
                       fmt::arg("pay_hooks", hosts.pay_hooks), fmt::arg("pay_api", hosts.pay_api),
                       fmt::arg("image_1", hosts.identity_image_1), fmt::arg("image_2", hosts.identity_image_2),
                       fmt::arg("favicon", hosts.favicon));
}

CspHosts build_csp_hosts() {
    // Filled by position, so this order must follow that of the fields in CspHosts.
    return {VAXEL_CSP_PAY_SCRIPT_HOST, VAXEL_CSP_PAY_HOOKS_HOST, VAXEL_CSP_PAY_API_HOST,
            VAXEL_CSP_IMG_HOST_1,      VAXEL_CSP_IMG_HOST_2,      VAXEL_CSP_FAVICON_HOST};
}

std::vector<std::string> deep_link_schemes(const AppConfig& config) {
    std::vector<std::string> schemes;
    const auto deep_link = config.plugins.find("deep-link");
    if (deep_link == config.plugins.end()) return schemes;
    // A missing "desktop" or "schemes" key is replaced by an empty value, which leads to an empty
    // result. List items that are not strings are skipped.
    const auto& list = deep_link->value("desktop", OrderedJson::object()).value("schemes", OrderedJson::array());
    for (const auto& s : list)
        if (s.is_string()) schemes.push_back(s.get<std::string>());
    return schemes;
}

// The icon is a constant with static lifetime, so the reference stays valid.
const WindowIcon& default_window_icon() { return kWindowIcon; }

AppContext build_app_context(const EmbeddedAssets& assets) {
    AppConfig config{
        .product_name = std::string(kProductName),
        .version = std::string(kVersion),
        .identifier = VAXEL_APP_ID,
        .windows = {main_window()},
        .security = {content_security_policy(build_csp_hosts())},
        .plugins = plugin_settings(),
    };
    PackageInfo package{
        .name = std::string(kProductName),
        .version = parse_semver(kVersion).value(),  // CMake writes it as major.minor.patch
        .authors = std::string(kProductName),
        .description = VAXEL_PACKAGE_DESCRIPTION,
        .package_name = VAXEL_PACKAGE_NAME,
    };
    return AppContext{std::move(config), AssetProvider(assets), kWindowIcon, std::move(package)};
}

}  // namespace vaxel
