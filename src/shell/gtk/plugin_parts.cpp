/*
 * Builds four plug-ins, each a name with a start-up function, and files them in the start parts.
 * Nothing is registered while they are built: each function runs later with the application it is
 * given, gets the command registry through registry_of and adds its commands there. An error is
 * returned from the function instead of thrown, so whoever initializes the plug-in can stop the
 * start.
 */
#include "shell/gtk/plugin_parts.hpp"

#include "platform/linux/notifier.hpp"
#include "platform/picked_files.hpp"
#include "shell/gtk/file_dialogs.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/plugin_dialog.hpp"
#include "shell/plugin_notification.hpp"
#include "shell/plugin_process.hpp"
#include "shell/plugin_updater.hpp"

namespace vaxel::gtk {
namespace {

// The plug-in commands live in the GTK application's registry.
Result<PluginRegistry*> registry_of(ShellApp& app) {
    // A pointer cast gives null for another kind of shell, which becomes an ordinary error here.
    // The registry handed back belongs to the application's services; callers only borrow it.
    auto* gtk_app = dynamic_cast<GtkApp*>(&app);
    if (!gtk_app) return fail("the window shell has no plug-in registry");
    return &gtk_app->services().plugins;
}

Plugin dialog_plugin() {
    return {"dialog", [](ShellApp& app) -> Result<void> {
                auto registry = registry_of(app);
                if (!registry) return fail(registry.error());
                FileDialogs dialogs = make_file_dialogs();
                Platform& platform = app.handle().platform();
                platform.save_dialog = dialogs.save;
                // A registry already in place is kept, with the paths recorded in it. The open
                // command reads this pointer when it answers and skips the recording when it is
                // null.
                if (!platform.picked_files) platform.picked_files = std::make_shared<platform::PickedFiles>();
                add_dialog_plugin(**registry, dialogs.open);
                return {};
            }};
}

Plugin process_plugin() {
    return {"process", [](ShellApp& app) -> Result<void> {
                auto registry = registry_of(app);
                if (!registry) return fail(registry.error());
                // Resolved now: after an update the running file is gone from its path.
                RestartTarget target{app.executable(), app.args()};
                add_process_plugin(**registry, [target] { return restart_process(target); });
                return {};
            }};
}

Plugin notification_plugin() {
    return {"notification", [](ShellApp& app) -> Result<void> {
                auto registry = registry_of(app);
                if (!registry) return fail(registry.error());
                add_notification_plugin(
                    **registry, std::make_shared<platform::DesktopNotifier>(app.context().app_config.product_name));
                return {};
            }};
}

Plugin updater_plugin() {
    return {"updater", [](ShellApp& app) -> Result<void> {
                auto registry = registry_of(app);
                if (!registry) return fail(registry.error());
                const AppConfig& config = app.context().app_config;
                const auto it = config.plugins.find("updater");
                // Without an "updater" entry in the configuration the settings are an empty
                // object, so updater_settings gets a value either way.
                const OrderedJson settings = it == config.plugins.end() ? OrderedJson::object() : *it;
                add_updater_plugin(**registry,
                                   updater_settings(settings, config.version, app.executable(), app.handle().settings()));
                return {};
            }};
}

}  // namespace

// Adding a named plug-in again replaces the earlier entry, while a second call would append the
// updater twice.
void add_native_plugins(StartParts& parts) {
    parts.plugins.insert_or_assign("dialog", dialog_plugin());
    parts.plugins.insert_or_assign("process", process_plugin());
    parts.plugins.insert_or_assign("notification", notification_plugin());
    parts.setup_plugins.push_back(updater_plugin());
}

}  // namespace vaxel::gtk
