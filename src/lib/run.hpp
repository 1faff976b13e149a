#pragma once
// Start-up: the plug-ins in their order, the managed sign-in state, the
// configuration built on its own thread, the window shell's build and its
// event loop, and the set-up step that registers the URL scheme and subscribes
// to URL arrivals.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auth/auth_state.hpp"
#include "lib/app_context.hpp"
#include "lib/app_handle.hpp"
#include "lib/deep_link.hpp"
#include "lib/result.hpp"
#include "platform/scheme_registrar.hpp"

namespace vaxel {

// What a plug-in and the set-up step see of the application being built.
class ShellApp {
public:
    virtual ~ShellApp() = default;
    virtual AppHandle& handle() = 0;
    virtual const AppContext& context() const = 0;
    // This process's command line, program path first.
    virtual const std::vector<std::string>& args() const = 0;
    virtual std::filesystem::path executable() const = 0;
    // Runs the job on the main thread after every job posted before it.
    virtual void post_to_main(std::function<void()> job) = 0;
};

struct Plugin {
    std::string name;
    // Runs on the main thread while the application is built; a failure stops start-up.
    std::function<Result<void>(ShellApp&)> initialize;
};

// The window shell's builder (src/shell/gtk).
class ShellBuilder {
public:
    virtual ~ShellBuilder() = default;
    virtual void add_plugin(Plugin plugin) = 0;
    virtual void manage_state(std::unique_ptr<AuthState> state) = 0;
    virtual void set_setup(std::function<Result<void>(ShellApp&)> setup) = 0;
    // Builds the application and initializes the plug-ins in the order added. No window yet.
    virtual Result<void> build(AppContext context) = 0;
    // Opens the window "main", calls the set-up step, and runs until the window
    // closes. Answers the process's exit status (101 when the set-up step fails).
    virtual int run_event_loop() = 0;
};

// A second copy's command line (program path first) and working directory.
using SecondInstanceCallback = std::function<void(AppHandle&, std::vector<std::string>, std::string)>;

// What the operating-system layer brings to start-up.
struct StartParts {
    std::function<Plugin(SecondInstanceCallback)> single_instance;
    std::function<std::unique_ptr<platform::SchemeRegistrar>(const AppConfig&)> scheme_registrar;
    // Plug-ins of later work, by name: "opener", "dialog", "process", "notification".
    // A name without an entry is not part of this build.
    std::map<std::string, Plugin> plugins;
    // Added by the set-up step to the running application: "updater".
    std::vector<Plugin> setup_plugins;
};

// Exit status of every start-up failure.
inline constexpr int kStartupFailure = 101;

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
// Ends the process with status 101 when the thread cannot be started or ends abnormally.
AppContext build_context_on_config_thread(const EmbeddedAssets& assets);

// Registers the URL schemes for the current user and subscribes to URL arrivals.
Result<void> setup_app(ShellApp& app, DeepLink& deep_link, platform::SchemeRegistrar& registrar,
                       std::vector<Plugin>& setup_plugins);

// Never returns: the process ends inside the event loop, or with status 101.
[[noreturn]] void run(ShellBuilder& shell, StartParts parts, const EmbeddedAssets& assets);

}  // namespace vaxel
