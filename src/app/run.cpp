#include "app/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/command_table.hpp"
#include "auth/auth_state.hpp"

namespace vaxel {
namespace {

constexpr std::size_t kConfigStack = 8 * 1024 * 1024;  // 8,388,608 bytes

// The plug-ins, in the order they initialize. A second copy of the program
// ends inside the first one, before any other plug-in or window exists.
constexpr std::string_view kPluginOrder[] = {"single-instance", "opener",  "dialog",
                                             "deep-link",       "process", "notification"};

// Lives as long as the process: the shell keeps calling into it.
struct StartState {
    StartParts parts;
    std::optional<DeepLink> deep_link;
};

[[noreturn]] void stop(std::string_view message) {
    std::fprintf(stderr, "vaxel: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::exit(kStartupFailure);
}

struct ConfigJob {
    const EmbeddedAssets* assets;
    std::optional<AppContext> context;
};

void* config_thread(void* arg) {
    auto* job = static_cast<ConfigJob*>(arg);
    pthread_setname_np(pthread_self(), "vaxel-config");
    try {
        job->context.emplace(build_app_context(*job->assets));
    } catch (...) {
        // Leaves the context empty: the caller reports it.
    }
    return nullptr;
}

}  // namespace

AppContext build_context_on_config_thread(const EmbeddedAssets& assets) {
    ConfigJob job{&assets, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t thread{};
    int rc = pthread_attr_setstacksize(&attr, kConfigStack);
    if (rc == 0) rc = pthread_create(&thread, &attr, config_thread, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    pthread_join(thread, nullptr);
    if (!job.context) stop("failed to create the generated context");
    return std::move(*job.context);
}

Result<void> setup_app(ShellApp& app, DeepLink& deep_link, platform::SchemeRegistrar& registrar,
                       std::vector<Plugin>& setup_plugins) {
    for (auto& plugin : setup_plugins)
        if (auto ok = plugin.initialize(app); !ok) return fail(plugin.name + ": " + ok.error());
    for (const auto& scheme : deep_link.schemes())
        if (auto ok = registrar.register_scheme(scheme, app.executable()); !ok) return ok;
    deep_link.subscribe([&handle = app.handle()](std::string_view payload) { on_deep_link_urls(handle, payload); });
    return {};
}

void run(ShellBuilder& shell, StartParts parts, const EmbeddedAssets& assets) {
    auto* state = new StartState{std::move(parts), std::nullopt};  // never freed: lives with the process

    for (const std::string_view name : kPluginOrder) {
        if (name == "single-instance") {
            shell.add_plugin(state->parts.single_instance(
                [state](AppHandle& app, std::vector<std::string> args, std::string cwd) {
                    if (state->deep_link) on_second_instance(app, *state->deep_link, args, cwd);
                    else app.focus_main_window();
                }));
        } else if (name == "deep-link") {
            // Reads its schemes from the configuration. A URL on the first copy's own
            // command line is announced here, before anyone subscribes: it is not handled.
            shell.add_plugin({"deep-link", [state](ShellApp& app) -> Result<void> {
                                  state->deep_link.emplace(deep_link_schemes(app.context().app_config));
                                  state->deep_link->forward_args(app.args());
                                  return {};
                              }});
        } else if (auto it = state->parts.plugins.find(std::string(name)); it != state->parts.plugins.end()) {
            shell.add_plugin(std::move(it->second));
        }
    }

    shell.manage_state(std::make_unique<AuthState>());
    shell.set_setup([state](ShellApp& app) -> Result<void> {
        auto registrar = state->parts.scheme_registrar(app.context().app_config);
        return setup_app(app, *state->deep_link, *registrar, state->parts.setup_plugins);
    });

    AppContext context = build_context_on_config_thread(assets);
    if (auto built = shell.build(std::move(context), program_dispatcher()); !built) stop("error while running application: " + built.error());
    std::exit(shell.run_event_loop());
}

}  // namespace vaxel
