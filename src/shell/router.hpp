#pragma once
// Admits each call of the page: plug-in commands through the permission table,
// the program's own commands from the local origin through the dispatcher.
#include <string>
#include <string_view>

#include "core/app_handle.hpp"
#include "shell/ipc.hpp"

namespace vaxel {

class PluginRegistry;
class EventHub;
class Dispatcher;

struct ShellServices {
    AppHandle& app;
    PluginRegistry& plugins;
    EventHub& events;
    // The program's own commands.
    const Dispatcher& commands;
};

// Answers the call exactly once (now or later, from any thread).
void route_ipc_call(ShellServices& shell, IpcCall call);

// "Command {} not found" and "Command {} not allowed by ACL", with the name as sent.
std::string command_not_found_text(std::string_view name);
std::string not_allowed_text(std::string_view name);

}  // namespace vaxel
