#pragma once
// The program's whole configuration, compiled in and built once at start:
// product identity, the one window, the content-security policy, the plug-in
// settings, the package information and the embedded page files.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "shell/asset_provider.hpp"
#include "update/semver.hpp"

namespace vaxel {

enum class TitleBarStyle { Visible, Transparent, Overlay };

// Read case-insensitively: "transparent", "overlay", anything else Visible.
TitleBarStyle parse_title_bar_style(std::string_view text);

// The window options the shell reads; sizes are logical pixels. Unlisted
// options keep the shell's defaults.
struct WindowConfig {
    std::string label = "main";
    bool create = true;
    std::string url = "index.html";  // a page of the embedded assets
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;
    std::optional<double> x, y;
    bool center = false;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool focus = true, visible = true, decorations = true;
    bool fullscreen = false, maximized = false, always_on_top = false, skip_taskbar = false;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    bool hidden_title = false;
    bool use_https_scheme = false;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
    std::string scroll_bar_style = "default";
};

struct SecurityConfig {
    std::string csp;  // one line, directives separated by "; "
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;  // names the credential-store service and the per-user data folders
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    OrderedJson plugins;  // "deep-link", then "updater"
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// The hosts the policy admits; each becomes an https origin.
struct CspHosts {
    std::string pay_script;
    std::string pay_hooks;
    std::string pay_api;
    std::string identity_image_1;
    std::string identity_image_2;
    std::string favicon;
};

inline constexpr std::size_t kWindowIconSide = 32;
using WindowIcon = std::array<unsigned char, kWindowIconSide * kWindowIconSide * 4>;  // RGBA, 8 bits a channel

struct AppContext {
    AppConfig app_config;
    AssetProvider assets;
    std::span<const unsigned char> default_window_icon;  // 32 × 32 RGBA, stored in the executable
    PackageInfo package_info;
};

// The policy text from its template, with the build's hosts.
std::string content_security_policy(const CspHosts& hosts);
// The hosts of this build (cmake/settings.cmake).
CspHosts build_csp_hosts();

// The URL schemes of the deep-link settings, in configured order.
std::vector<std::string> deep_link_schemes(const AppConfig& config);

const WindowIcon& default_window_icon();

// Built from constants; the embedded record becomes the data of `assets`.
AppContext build_app_context(const EmbeddedAssets& assets);

}  // namespace vaxel
