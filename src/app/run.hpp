#pragma once
// Start-up: the plug-ins in their order, the managed sign-in state, the
// configuration built on its own thread, the window shell's build and its
// event loop, and the set-up step that registers the URL scheme and subscribes
// to URL arrivals.
#include <vector>

#include "app/deep_link.hpp"
#include "core/result.hpp"
#include "platform/scheme_registrar.hpp"
#include "shell/app_context.hpp"
#include "shell/shell_app.hpp"

namespace vaxel {

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
// Ends the process with status 101 when the thread cannot be started or ends abnormally.
AppContext build_context_on_config_thread(const EmbeddedAssets& assets);

// Registers the URL schemes for the current user and subscribes to URL arrivals.
Result<void> setup_app(ShellApp& app, DeepLink& deep_link, platform::SchemeRegistrar& registrar,
                       std::vector<Plugin>& setup_plugins);

// Never returns: the process ends inside the event loop, or with status 101.
[[noreturn]] void run(ShellBuilder& shell, StartParts parts, const EmbeddedAssets& assets);

}  // namespace vaxel
