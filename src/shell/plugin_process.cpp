#include "shell/plugin_process.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/reply.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"

namespace vaxel {

Result<void> restart_process(const RestartTarget& target) {
    if (target.executable.empty()) return fail("cannot restart: the program's path is unknown");
    std::vector<char*> argv;
    std::string program = target.executable.string();
    std::vector<std::string> args = target.args;
    if (args.empty()) args.push_back(program);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    // Descriptors opened without close-on-exec (none of ours) would be inherited.
    ::execv(program.c_str(), argv.data());
    return fail(std::string("cannot restart ") + program + ": " + std::strerror(errno));
}

void add_process_plugin(PluginRegistry& registry, Restarter restart) {
    registry.add("plugin:process|restart", [restart](ShellServices&, IpcCall call) {
        auto failed = restart();
        // Reached only when the restart did not happen (or in tests).
        call.respond(failed ? ipc_ok(reply_null()) : ipc_error(failed.error()));
    });
}

}  // namespace vaxel
