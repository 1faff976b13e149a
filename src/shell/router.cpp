#include "shell/router.hpp"

#include <fmt/format.h>

#include "lib/dispatcher.hpp"
#include "shell/permissions.hpp"
#include "shell/plugin_registry.hpp"

namespace vaxel {

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

std::string not_allowed_text(std::string_view name) { return fmt::format("Command {} not allowed by ACL", name); }

void route_ipc_call(ShellServices& shell, IpcCall call) {
    const bool plugin = call.name.starts_with("plugin:");

    // The program's own commands need no grant from its own page; from any
    // other origin they go through the table, which names none of them.
    if (!plugin && call.local_origin) {
        const bool matched = shell.dispatcher ? shell.dispatcher->dispatch(shell.app, std::move(call))
                                              : dispatch_command(shell.app, std::move(call));
        // An unmatched call is left untouched by the dispatcher.
        if (!matched) call.respond(ipc_error(command_not_found_text(call.name)));
        return;
    }

    const CallOrigin origin{call.local_origin, call.window_label, call.webview_label};
    if (!permission_admits(call.name, origin)) {
        call.respond(ipc_error(not_allowed_text(call.name)));
        return;
    }
    shell.plugins.invoke(shell, std::move(call));
}

}  // namespace vaxel
