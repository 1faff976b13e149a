#pragma once
#include <atomic>
#include <chrono>
// The running application on GTK 3 + WebKitGTK 4.1: the window "main" with its
// web view, the page's scheme served from the embedded assets, the command
// channel, and native-to-page events.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth_state.hpp"
#include "core/task_pool.hpp"
#include "shell/dispatcher.hpp"
#include "shell/event_hub.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/reload_budget.hpp"
#include "shell/router.hpp"
#include "shell/shell_app.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace vaxel::gtk {

// The page's origin and the command channel's scheme.
inline constexpr const char* kPageScheme = "vaxel-app";
inline constexpr const char* kPageOrigin = "vaxel-app://localhost";
inline constexpr const char* kIpcScheme = "ipc";

struct ShellOptions {
    bool automation = false;  // test builds only, and only when asked on the command line
};

class GtkApp final : public AppHandle, public ShellApp {
public:
    GtkApp(AppContext context, std::unique_ptr<AuthState> auth, std::vector<std::string> args, ShellOptions options,
           Platform platform, const Dispatcher& commands);
    ~GtkApp() override;

    // AppHandle
    void emit_event(std::string_view name, const Json& payload) override;
    void emit_record(std::string_view name, const OrderedJson& payload) override;
    PageChannel open_channel(std::uint32_t id) override { return events_.open_channel(id); }
    void deliver_channel_message(PageChannel channel, const Json& message) override;
    AuthState& auth_state() override { return *auth_; }
    const ServiceSettings& settings() const override { return settings_; }
    Platform& platform() override { return platform_; }
    void focus_main_window() override;
    void spawn_task(std::function<void()> job) override;
    void run_blocking(std::function<void()> job) override;

    // ShellApp
    AppHandle& handle() override { return *this; }
    const AppContext& context() const override { return context_; }
    const std::vector<std::string>& args() const override { return args_; }
    std::filesystem::path executable() const override;
    void post_to_main(std::function<void()> job) override;

    // Creates the web context and the window "main" and starts loading the page.
    void open_main_window();

    ShellServices& services() { return services_; }
    const ShellOptions& options() const { return options_; }
    WebKitWebView* web_view() const { return web_view_; }

    // A new document committed in the window: the old page's subscriptions end.
    void on_page_committed() { events_.forget_all(); }
    // The page's web process ended; `why` says how.
    void on_web_process_ended(const char* why);

    // Quitting starts (the window closed, or the program was told to end):
    // calls from the page are refused from now on and the main loop ends.
    void begin_quit();
    // Quitting, after the main loop has ended: running requests (streams
    // included) are cancelled and the workers are awaited for at most `limit`.
    // Says whether they all ended.
    bool quit(std::chrono::milliseconds limit);
    bool quitting() const { return quitting_; }

private:
    // Queues a script for the page; scripts run on the main thread in the order queued.
    void queue_delivery(std::function<std::optional<std::string>()> script);
    void deliver_events();
    WebKitWebContext* create_web_context();
    // In place of a page that is not loaded again: a line that says so.
    void show_page_down();
    // After the pause that follows a web process's end.
    void load_page_again();
    void on_window_destroyed();

    AppContext context_;
    std::unique_ptr<AuthState> auth_;
    std::vector<std::string> args_;
    ShellOptions options_;
    ServiceSettings settings_;
    Platform platform_;
    EventHub events_;
    PluginRegistry plugins_;
    ShellServices services_;

    GtkWidget* window_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    std::string start_uri_;  // the page's address when the window opened
    ReloadBudget reloads_;

    std::atomic<bool> quitting_ = false;
    std::mutex event_mutex_;
    std::deque<std::function<std::optional<std::string>()>> pending_events_;
    bool delivery_scheduled_ = false;

    // Last, so they are joined before anything a task may touch goes away.
    TaskPool blocking_{"vaxel-blocking"};
    TaskPool workers_{"vaxel-worker"};
};

// Serve the page's scheme and the command channel (gtk_schemes.cpp).
void register_page_scheme(WebKitWebContext* context, GtkApp& app);
void register_ipc_scheme(WebKitWebContext* context, GtkApp& app);
// Main-frame navigations must stay on the page's origin; new windows are refused.
void guard_navigation(WebKitWebView* view);

// The window shell's builder, for `run`.
class GtkShell final : public ShellBuilder {
public:
    GtkShell(int argc, char** argv, Platform platform);

    void add_plugin(Plugin plugin) override { plugins_.push_back(std::move(plugin)); }
    void manage_state(std::unique_ptr<AuthState> state) override { auth_ = std::move(state); }
    void set_setup(std::function<Result<void>(ShellApp&)> setup) override { setup_ = std::move(setup); }
    Result<void> build(AppContext context, const Dispatcher& commands) override;
    int run_event_loop() override;

private:
    std::vector<std::string> args_;
    ShellOptions options_;
    Platform platform_;
    std::vector<Plugin> plugins_;
    std::unique_ptr<AuthState> auth_;
    std::function<Result<void>(ShellApp&)> setup_;
    std::unique_ptr<GtkApp> app_;
};

}  // namespace vaxel::gtk
