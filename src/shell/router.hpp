#pragma once
// Admits each call of the page: plug-in commands through the permission table,
// the program's own commands from the local origin through the dispatcher.
#include "lib/app_handle.hpp"
#include "shell/ipc.hpp"

namespace vaxel {

class PluginRegistry;
class EventHub;

struct ShellServices {
    AppHandle& app;
    PluginRegistry& plugins;
    EventHub& events;
};

// Answers the call exactly once (now or later, from any thread).
void route_ipc_call(ShellServices& shell, IpcCall call);

}  // namespace vaxel
