#pragma once
// Which shell and plug-in commands the page may call, from which window and
// origin. Fixed at build time: every grant admits the local origin only, from
// the window labelled "main". The program's own commands are not in the table.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vaxel {

// Who is calling, as the web engine reports it.
struct CallOrigin {
    bool local = false;           // the page the shell serves from its own assets
    std::string_view window_label;
    std::string_view webview_label;
};

// A plug-in command's full name, split: "plugin:" + plugin + "|" + command.
struct PluginCommandName {
    std::string_view plugin;
    std::string_view command;
};
// None when the name does not begin with "plugin:" or lacks the "|".
std::optional<PluginCommandName> split_plugin_command(std::string_view full_name);

// True when the table grants `full_name` to this caller.
bool permission_admits(std::string_view full_name, const CallOrigin& origin);

// Every granted full name, in table order (plug-in by plug-in).
std::vector<std::string> granted_command_names();

}  // namespace vaxel
