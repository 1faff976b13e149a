#pragma once
// Handlers of the shell's and plug-ins' commands, by full name
// ("plugin:dialog|open"). The router consults the permission table first; a
// handler only runs for admitted calls.
#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "shell/ipc.hpp"

namespace vaxel {

struct ShellServices;

// Answers the call exactly once, now or later, from any thread.
using PluginHandler = std::function<void(ShellServices& shell, IpcCall call)>;

class PluginRegistry {
public:
    // Starts with the shell's own event commands ("plugin:event|listen", ...).
    PluginRegistry();

    // Adds or replaces the handler of one full command name.
    void add(std::string full_name, PluginHandler handler);

    // Runs the handler of call.name. A name without a handler in this build is
    // answered with an error, never with success.
    void invoke(ShellServices& shell, IpcCall call) const;

    bool has(std::string_view full_name) const;

private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, PluginHandler, std::less<>> handlers_;
};

// "Command {} is not available in this build"
std::string unsupported_command_text(std::string_view full_name);

}  // namespace vaxel
