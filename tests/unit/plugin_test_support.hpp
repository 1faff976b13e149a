#pragma once
// Shared by the plug-in tests: a headless application with the shell's
// plug-in registry and event hub, and calls routed exactly as the page's are
// (permission table first).
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "app/command_table.hpp"
#include "dispatch_test_support.hpp"
#include "shell/event_hub.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"
#include "support/headless_app.hpp"

namespace vaxel::testing {

struct PluginHarness {
    explicit PluginHarness(ServiceSettings settings = test_settings(), Platform platform = HeadlessApp::default_platform())
        : app(std::move(settings), std::move(platform), nullptr) {}

    // Routes one call from the window "main" and waits for its answer.
    IpcAnswer call(const std::string& name, const Json& args, std::chrono::seconds wait = std::chrono::seconds(30)) {
        auto promise = std::make_shared<std::promise<IpcAnswer>>();
        auto future = promise->get_future();
        route_ipc_call(services, make_call(name, args, [promise](IpcAnswer a) { promise->set_value(std::move(a)); }));
        if (future.wait_for(wait) != std::future_status::ready) return ipc_error("no answer");
        return future.get();
    }

    HeadlessApp app;
    PluginRegistry plugins;
    EventHub events;
    ShellServices services{app, plugins, events, program_dispatcher()};
};

}  // namespace vaxel::testing
