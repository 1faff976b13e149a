/*
 * Decides from a constant table whether a plug-in command may run for a given caller.
 * permission_admits has find_grant split the full name, pick the table row of the plug-in and
 * search that row's commands; the grant it finds is then held against the caller's origin and
 * labels. A miss at any of these steps refuses the call. granted_command_names walks the same
 * table, so the list it returns and the decisions cannot drift apart. The table never changes at
 * run time, so lookups need no lock.
 */
#include "shell/permissions.hpp"

#include <algorithm>
#include <array>

namespace vaxel {
namespace {

using namespace std::string_view_literals;

// One grant, as the table holds it: the origin it admits and the window and
// web-view label patterns (exact labels, no wildcards) it applies to.
struct Grant {
    // When set, a caller from another origin is refused before its labels are looked at.
    bool local_only;
    // Both lists are views of arrays that must outlive the grant, which the constants below do. A
    // match in either list is enough, and an empty list matches no label.
    std::span<const std::string_view> windows;
    std::span<const std::string_view> webviews;
};

constexpr std::array kMainWindow{"main"sv};
// With no web-view labels the window label alone decides: a web view with another label is still
// admitted inside the window "main".
constexpr std::span<const std::string_view> kNoWebviews{};
// Every row of the table uses this one grant, so a change here changes who may call all the listed
// commands.
constexpr Grant kMainWindowLocal{true, kMainWindow, kNoWebviews};

// The commands one plug-in grants, with the permission that grants them.
struct PluginGrants {
    // The text between "plugin:" and "|" in a full name, compared exactly.
    std::string_view plugin;
    // The lookup does not read this text. What a row admits is settled by its commands and its
    // grant, so editing the permission name alone changes no decision.
    std::string_view permission;
    // Bare command names, without the plug-in. The same name may stand in several rows, as "new"
    // does for image, menu and tray, because the row is picked by plug-in first.
    std::span<const std::string_view> commands;
    Grant grant;
};

// Commands within each list are sorted so a lookup can binary-search them.
constexpr std::array kApp{"bundle_type"sv, "identifier"sv, "name"sv, "register_listener"sv,
                          "remove_listener"sv, "shell_version"sv, "supports_multiple_windows"sv, "version"sv};
constexpr std::array kDialog{"open"sv, "save"sv};
constexpr std::array kEvent{"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
constexpr std::array kImage{"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};
// The order is by character code, where "_" comes before the small letters: "set_as_window_menu"
// precedes "set_as_windows_menu_for_nsapp" because "_" sorts before "s". A name that is the
// beginning of another comes first, as "remove" before "remove_at".
constexpr std::array kMenu{"append"sv,
                           "create_default"sv,
                           "get"sv,
                           "insert"sv,
                           "is_checked"sv,
                           "is_enabled"sv,
                           "items"sv,
                           "new"sv,
                           "popup"sv,
                           "prepend"sv,
                           "remove"sv,
                           "remove_at"sv,
                           "set_accelerator"sv,
                           "set_as_app_menu"sv,
                           "set_as_help_menu_for_nsapp"sv,
                           "set_as_window_menu"sv,
                           "set_as_windows_menu_for_nsapp"sv,
                           "set_checked"sv,
                           "set_enabled"sv,
                           "set_icon"sv,
                           "set_text"sv,
                           "text"sv};
// A grant only lets a name through; the handler for it is registered separately, as
// add_notification_plugin does for "notify".
constexpr std::array kNotification{"batch"sv,
                                   "cancel"sv,
                                   "check_permissions"sv,
                                   "create_channel"sv,
                                   "delete_channel"sv,
                                   "get_active"sv,
                                   "get_pending"sv,
                                   "is_permission_granted"sv,
                                   "list_channels"sv,
                                   "notify"sv,
                                   "permission_state"sv,
                                   "register_action_types"sv,
                                   "register_listener"sv,
                                   "remove_active"sv,
                                   "request_permission"sv,
                                   "show"sv};
constexpr std::array kPath{"basename"sv, "dirname"sv, "extname"sv, "is_absolute"sv,
                           "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv};
constexpr std::array kProcess{"restart"sv};
constexpr std::array kResources{"close"sv};
constexpr std::array kTray{"get_by_id"sv,
                           "new"sv,
                           "remove_by_id"sv,
                           "set_icon"sv,
                           "set_icon_as_template"sv,
                           "set_icon_with_as_template"sv,
                           "set_menu"sv,
                           "set_show_menu_on_left_click"sv,
                           "set_temp_dir_path"sv,
                           "set_title"sv,
                           "set_tooltip"sv,
                           "set_visible"sv};
constexpr std::array kUpdater{"check"sv, "download"sv, "download_and_install"sv, "install"sv};
constexpr std::array kWebview{"get_all_webviews"sv, "internal_toggle_devtools"sv, "webview_position"sv,
                              "webview_size"sv};
constexpr std::array kWindow{"activity_name"sv,
                             "available_monitors"sv,
                             "current_monitor"sv,
                             "cursor_position"sv,
                             "get_all_windows"sv,
                             "inner_position"sv,
                             "inner_size"sv,
                             "internal_toggle_maximize"sv,
                             "is_always_on_top"sv,
                             "is_closable"sv,
                             "is_decorated"sv,
                             "is_enabled"sv,
                             "is_focused"sv,
                             "is_fullscreen"sv,
                             "is_maximizable"sv,
                             "is_maximized"sv,
                             "is_minimizable"sv,
                             "is_minimized"sv,
                             "is_resizable"sv,
                             "is_visible"sv,
                             "monitor_from_point"sv,
                             "outer_position"sv,
                             "outer_size"sv,
                             "primary_monitor"sv,
                             "scale_factor"sv,
                             "scene_identifier"sv,
                             "start_dragging"sv,
                             "theme"sv,
                             "title"sv};

// The window "main", local origin only: the shell's core defaults, moving the
// window by its title strip, the open and save dialogs, notifications, restart (not exit) and the updater. Opener and
// deep-link serve native code only and grant nothing to the page.
constexpr std::array<PluginGrants, 13> kTable{{
    {"app", "core:app:default", kApp, kMainWindowLocal},
    {"dialog", "dialog:allow-open, dialog:allow-save", kDialog, kMainWindowLocal},
    {"event", "core:event:default", kEvent, kMainWindowLocal},
    {"image", "core:image:default", kImage, kMainWindowLocal},
    {"menu", "core:menu:default", kMenu, kMainWindowLocal},
    {"notification", "notification:default", kNotification, kMainWindowLocal},
    {"path", "core:path:default", kPath, kMainWindowLocal},
    {"process", "process:allow-restart", kProcess, kMainWindowLocal},
    {"resources", "core:resources:default", kResources, kMainWindowLocal},
    {"tray", "core:tray:default", kTray, kMainWindowLocal},
    {"updater", "updater:default", kUpdater, kMainWindowLocal},
    {"webview", "core:webview:default", kWebview, kMainWindowLocal},
    {"window", "core:window:default, core:window:allow-start-dragging", kWindow, kMainWindowLocal},
}};

// Runs at compile time through the assertion below. A name out of order could be missed by the
// binary search, and a granted command would then be refused. Only the commands within a row need
// this order; the rows themselves are scanned one by one.
constexpr bool commands_sorted() {
    for (const PluginGrants& entry : kTable)
        if (!std::is_sorted(entry.commands.begin(), entry.commands.end())) return false;
    return true;
}
static_assert(commands_sorted(), "each plug-in's granted commands are searched by bisection");

constexpr std::string_view kPrefix = "plugin:";

// Returns a pointer into the constant table, so it stays valid for the whole run, or null when
// nothing is granted.
const Grant* find_grant(std::string_view full_name) {
    auto split = split_plugin_command(full_name);
    if (!split) return nullptr;  // own commands carry no grant
    for (const PluginGrants& entry : kTable) {
        if (entry.plugin != split->plugin) continue;
        if (std::binary_search(entry.commands.begin(), entry.commands.end(), split->command)) return &entry.grant;
        // The first row with a matching plug-in settles the answer. A second row for the same
        // plug-in would never be reached, so new commands belong in the existing row.
        return nullptr;
    }
    return nullptr;
}

// Whole labels are compared, case included: "main" does not match "main2" or "Main".
bool matches_any(std::span<const std::string_view> patterns, std::string_view label) {
    return std::find(patterns.begin(), patterns.end(), label) != patterns.end();
}

}  // namespace

// Both parts are views into `full_name`, so the caller's text must outlive them. For
// "plugin:dialog|open" the 7 characters of the prefix are cut off, the bar is found at index 6 of
// "dialog|open", and the parts are "dialog" and "open".
std::optional<PluginCommandName> split_plugin_command(std::string_view full_name) {
    if (!full_name.starts_with(kPrefix)) return std::nullopt;
    auto rest = full_name.substr(kPrefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    // Only the first bar separates, so "plugin:a|b|c" gives "a" and "b|c". Empty parts are not
    // rejected here; they simply match no row in the table.
    return PluginCommandName{rest.substr(0, bar), rest.substr(bar + 1)};
}

// False also for names without the "plugin:" form, so for the program's own commands the answer
// says only that the table does not cover them.
bool permission_admits(std::string_view full_name, const CallOrigin& origin) {
    const Grant* grant = find_grant(full_name);
    if (grant == nullptr) return false;
    if (grant->local_only && !origin.local) return false;
    return matches_any(grant->webviews, origin.webview_label) || matches_any(grant->windows, origin.window_label);
}

std::vector<std::string> granted_command_names() {
    std::vector<std::string> names;
    for (const PluginGrants& entry : kTable) {
        // Puts the name together in the form split_plugin_command takes apart, so each one leads
        // back to its own row.
        for (auto command : entry.commands) names.push_back(std::string(kPrefix) + std::string(entry.plugin) + "|" + std::string(command));
    }
    return names;
}

}  // namespace vaxel
