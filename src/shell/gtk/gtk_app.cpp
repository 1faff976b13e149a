#include "shell/gtk/gtk_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "build_settings.hpp"
#include "core/reply.hpp"
#include "net/build_service_settings.hpp"
#include "net/http_client.hpp"
#include "shell/gtk/window_drag.hpp"

namespace vaxel::gtk {
namespace {

// Queued jobs run on the main loop in the order posted.
gboolean run_posted(gpointer data) {
    std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
    (*job)();
    return G_SOURCE_REMOVE;
}

constexpr const char* kLoadFailedKey = "vaxel-load-failed";

// A refused or failed load still ends with "finished"; only a load that did
// not fail counts as the page being loaded.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError*, gpointer) {
    g_object_set_data(G_OBJECT(view), kLoadFailedKey, GINT_TO_POINTER(1));
    return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_STARTED) g_object_set_data(G_OBJECT(view), kLoadFailedKey, nullptr);
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkApp*>(data)->on_page_committed();
#if VAXEL_TEST_BUILD
    // The whole-program tests and the benchmark wait for this line.
    if (event == WEBKIT_LOAD_FINISHED && !g_object_get_data(G_OBJECT(view), kLoadFailedKey)) {
        std::printf("page: loaded\n");
        std::fflush(stdout);
    }
#endif
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                      : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? "was ended"
                                                                        : "crashed";
    static_cast<GtkApp*>(data)->on_web_process_ended(why);
}

#if VAXEL_TEST_BUILD
// The page reports its first painted screen; the start-up benchmark and the
// whole-program tests wait for this line.
void on_page_painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    std::printf("page: painted\n");
    std::fflush(stdout);
}

// WebDriver drives the window only in test builds, when asked on the command line.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<GtkApp*>(data)->web_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* app = static_cast<GtkApp*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app->context().app_config.product_name.c_str());
    const auto& v = app->context().package_info.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), app);
}
#endif

std::string app_folder(const char* base, const std::string& identifier) {
    return (std::filesystem::path(base) / identifier).string();
}

}  // namespace

GtkApp::GtkApp(AppContext context, std::unique_ptr<AuthState> auth, std::vector<std::string> args,
               ShellOptions options, Platform platform, const Dispatcher& commands)
    : context_(std::move(context)),
      auth_(std::move(auth)),
      args_(std::move(args)),
      options_(options),
      settings_(build_service_settings()),
      platform_(std::move(platform)),
      services_{*this, plugins_, events_, commands} {
    // Calls of the page are routed on the main thread, where the window lives.
    plugins_.add("plugin:window|start_dragging", [this](ShellServices&, IpcCall call) {
        call.respond(begin_window_move(GTK_WINDOW(window_)) ? ipc_ok(reply_null())
                                                             : ipc_error("the window cannot be moved now"));
    });
}

GtkApp::~GtkApp() {
    workers_.wait_idle();
    blocking_.wait_idle();
}

void GtkApp::begin_quit() {
    quitting_ = true;
    if (gtk_main_level() > 0) gtk_main_quit();
}

// The window and its web view are gone: nothing may reach them from now on.
void GtkApp::on_window_destroyed() {
    window_ = nullptr;
    web_view_ = nullptr;
    begin_quit();
}

bool GtkApp::quit(std::chrono::milliseconds limit) {
    net::stop_all_requests();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    return workers_.wait_idle_for(left()) && blocking_.wait_idle_for(left());
}

std::filesystem::path GtkApp::executable() const {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::absolute(args_.empty() ? "vaxel" : args_[0]) : exe;
}

void GtkApp::post_to_main(std::function<void()> job) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(job)), nullptr);
}

void GtkApp::spawn_task(std::function<void()> job) { workers_.submit(std::move(job)); }

void GtkApp::run_blocking(std::function<void()> job) { blocking_.run_and_wait(std::move(job)); }

void GtkApp::emit_event(std::string_view name, const Json& payload) {
    // The payload is written on the emitting thread, so the main thread only
    // joins texts; the subscribers are read when the event reaches the page.
    queue_delivery([this, name = std::string(name), text = compact(payload)] {
        return events_.delivery_script_text(name, text);
    });
}

void GtkApp::emit_record(std::string_view name, const OrderedJson& payload) {
    queue_delivery([this, name = std::string(name), text = compact(payload)] {
        return events_.delivery_script_text(name, text);
    });
}

void GtkApp::deliver_channel_message(PageChannel channel, const Json& message) {
    queue_delivery([this, channel, message] { return events_.channel_script(channel, message); });
}

void GtkApp::queue_delivery(std::function<std::optional<std::string>()> script) {
    std::lock_guard lock(event_mutex_);
    pending_events_.push_back(std::move(script));
    if (delivery_scheduled_) return;
    delivery_scheduled_ = true;
    post_to_main([this] { deliver_events(); });
}

// On the main thread: every queued delivery, in the order emitted.
void GtkApp::deliver_events() {
    std::deque<std::function<std::optional<std::string>()>> batch;
    {
        std::lock_guard lock(event_mutex_);
        batch.swap(pending_events_);
        delivery_scheduled_ = false;
    }
    // One evaluation for the whole batch: each delivery is a statement of its
    // own, and the page's deliver() never throws, so a failing listener stops
    // nothing after it.
    std::string scripts;
    for (const auto& make_script : batch) {
        const auto script = make_script();
        if (!script) continue;
        scripts += *script;
        scripts += ";\n";
    }
    if (scripts.empty() || !web_view_) return;
    webkit_web_view_evaluate_javascript(web_view_, scripts.c_str(), static_cast<gssize>(scripts.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

// A page whose web process died would stay blank: say so and load it again,
// after a pause; a page that keeps dying is given up, and the window says so.
void GtkApp::on_web_process_ended(const char* why) {
    const auto pause = reloads_.next(std::chrono::steady_clock::now());
    if (!pause) {
        const auto window = std::chrono::duration_cast<std::chrono::seconds>(reloads_.rules().window).count();
        std::fprintf(stderr, "page: the web process %s again, %d times within %lld s; the page is not loaded again\n",
                     why, reloads_.rules().limit + 1, static_cast<long long>(window));
        std::fflush(stderr);
        // Not within the web view's own signal.
        post_to_main([this] { show_page_down(); });
        return;
    }
    std::fprintf(stderr, "page: the web process %s; loading the page again\n", why);
    std::fflush(stderr);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*pause).count();
    g_timeout_add(static_cast<guint>(ms), +[](gpointer data) -> gboolean {
        static_cast<GtkApp*>(data)->load_page_again();
        return G_SOURCE_REMOVE;
    }, this);
}

// A view whose first load never committed has nothing to reload: it loads the
// page's start address instead. A closed window loads nothing.
void GtkApp::load_page_again() {
    if (!web_view_) return;
    if (webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(web_view_)))
        webkit_web_view_reload(web_view_);
    else
        webkit_web_view_load_uri(web_view_, start_uri_.c_str());
}

void GtkApp::show_page_down() {
    if (!web_view_) return;
    gtk_widget_destroy(GTK_WIDGET(web_view_));
    web_view_ = nullptr;
    const std::string& product = context_.app_config.product_name;
    const std::string text = product + " cannot show its page: the page stopped working each time it was loaded.\n"
                                       "Quit " + product + " and start it again.";
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_container_add(GTK_CONTAINER(window_), label);
    gtk_widget_show(label);
}

void GtkApp::focus_main_window() {
    post_to_main([this] {
        if (!window_) return;
        GdkWindow* gdk = gtk_widget_get_window(window_);
        if (!gdk) return;
        // Focus only: a minimized window stays minimized.
        if (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) return;
        gdk_window_focus(gdk, GDK_CURRENT_TIME);
    });
}

WebKitWebContext* GtkApp::create_web_context() {
    // Local storage and the rest of the page's data survive restarts, per user.
    const std::string& id = context_.app_config.identifier;
    const std::string data_dir = app_folder(g_get_user_data_dir(), id);
    const std::string cache_dir = app_folder(g_get_user_cache_dir(), id);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    // The web processes run confined where the machine provides the sandbox tool.
    if (gchar* bwrap = g_find_program_in_path("bwrap")) {
        g_free(bwrap);
        webkit_web_context_set_sandbox_enabled(ctx, TRUE);
    }

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
    register_page_scheme(ctx, *this);
    register_ipc_scheme(ctx, *this);

#if VAXEL_TEST_BUILD
    // Frames the page loads from the stand-in (it plays the payment provider's
    // hooks host) carry the build's own test certificate.
    const std::string server_pem = std::string(VAXEL_TEST_CA_DIR) + "/server.pem";
    if (GTlsCertificate* cert = g_tls_certificate_new_from_file(server_pem.c_str(), nullptr)) {
        webkit_web_context_allow_tls_certificate_for_host(ctx, cert, "127.0.0.1");
        g_object_unref(cert);
    }
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(ctx, TRUE);
        g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation_started), this);
    }
#endif
    return ctx;
}

void GtkApp::open_main_window() {
    const WindowConfig& config = context_.app_config.windows.at(0);
    web_context_ = create_web_context();

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(config.width), static_cast<int>(config.height));
    GdkGeometry hints{};
    int mask = 0;
    if (config.min_width && config.min_height) {
        hints.min_width = static_cast<int>(*config.min_width);
        hints.min_height = static_cast<int>(*config.min_height);
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (config.max_width && config.max_height) {
        hints.max_width = static_cast<int>(*config.max_width);
        hints.max_height = static_cast<int>(*config.max_height);
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask) gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, static_cast<GdkWindowHints>(mask));
    gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window_), config.closable);
    if (config.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);

    const auto& icon = context_.default_window_icon;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSide,
                                                 kWindowIconSide, kWindowIconSide * 4, nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
    g_object_unref(pixbuf);
    g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](GtkApp* app) { app->on_window_destroyed(); }), this);

    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                             "is-controlled-by-automation", options_.automation ? TRUE : FALSE,
                                             nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(web_view_, "load-failed", G_CALLBACK(on_load_failed), this);
    // After the load handlers above: the guard ends a foreign address's failure signal.
    guard_navigation(web_view_);
    g_signal_connect(web_view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
#if VAXEL_TEST_BUILD
    WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(web_view_);
    g_signal_connect(scripts, "script-message-received::vaxelPainted", G_CALLBACK(on_page_painted), nullptr);
    webkit_user_content_manager_register_script_message_handler(scripts, "vaxelPainted");
#endif

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
    start_uri_ = std::string(kPageOrigin) + "/" + config.url;
    webkit_web_view_load_uri(web_view_, start_uri_.c_str());
    if (config.maximized) gtk_window_maximize(GTK_WINDOW(window_));
    if (config.visible) gtk_widget_show_all(window_);
}

}  // namespace vaxel::gtk
