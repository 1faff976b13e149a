/*
 * Keeps a name-to-handler map behind a reader-writer lock: add takes it exclusively, has and
 * invoke share it. The constructor registers the event commands first, so a later add under the
 * same name replaces them.
 */
#include "shell/plugin_registry.hpp"

#include <fmt/format.h>

#include <mutex>

#include "shell/event_hub.hpp"

namespace vaxel {

PluginRegistry::PluginRegistry() { add_event_commands(*this); }

void PluginRegistry::add(std::string full_name, PluginHandler handler) {
    std::unique_lock lock(mutex_);
    handlers_.insert_or_assign(std::move(full_name), std::move(handler));
}

bool PluginRegistry::has(std::string_view full_name) const {
    std::shared_lock lock(mutex_);
    return handlers_.find(full_name) != handlers_.end();
}

void PluginRegistry::invoke(ShellServices& shell, IpcCall call) const {
    // Copied out under the lock and run after its release, so a handler may itself call add
    // without deadlocking.
    PluginHandler handler;
    {
        std::shared_lock lock(mutex_);
        auto it = handlers_.find(call.name);
        if (it != handlers_.end()) handler = it->second;
    }
    if (!handler) {
        call.respond(ipc_error(unsupported_command_text(call.name)));
        return;
    }
    handler(shell, std::move(call));
}

std::string unsupported_command_text(std::string_view full_name) {
    return fmt::format("Command {} is not available in this build", full_name);
}

}  // namespace vaxel
