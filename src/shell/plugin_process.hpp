#pragma once
// The process plug-in: "plugin:process|restart" starts the program afresh
// with the same arguments, in place of the running process.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace vaxel {

class PluginRegistry;

struct RestartTarget {
    // The program file, resolved when the process started: once an update has
    // replaced that file, /proc/self/exe names the old, deleted one.
    std::filesystem::path executable;
    std::vector<std::string> args;  // program path first, as this process got them
};

// Replaces the process image with a new start of the program. Returns only
// when that failed.
Result<void> restart_process(const RestartTarget& target);

// Does the restart; returns only on failure.
using Restarter = std::function<Result<void>()>;

void add_process_plugin(PluginRegistry& registry, Restarter restart);

}  // namespace vaxel
