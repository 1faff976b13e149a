#pragma once
// What start-up and the window shell agree on: the application a plug-in sees,
// the plug-ins, the shell's builder, and the parts the operating-system layer
// brings.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app_handle.hpp"
#include "core/result.hpp"
#include "platform/scheme_registrar.hpp"
#include "shell/app_context.hpp"

namespace vaxel {

struct AuthState;
class Dispatcher;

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

// The window shell's builder (the GTK shell in the product).
class ShellBuilder {
public:
    virtual ~ShellBuilder() = default;
    virtual void add_plugin(Plugin plugin) = 0;
    virtual void manage_state(std::unique_ptr<AuthState> state) = 0;
    virtual void set_setup(std::function<Result<void>(ShellApp&)> setup) = 0;
    // Builds the application, whose own commands are `commands`, and initializes
    // the plug-ins in the order added. No window yet.
    virtual Result<void> build(AppContext context, const Dispatcher& commands) = 0;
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

}  // namespace vaxel
