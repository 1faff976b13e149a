// The program's window on a real display: the page's title strip moves it
// while the primary button is down, closing it starts quitting at once (the
// command channel refuses calls from then on), and a page whose web process
// dies is loaded again, or given up when it keeps dying.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "auth/auth_state.hpp"
#include "shell/dispatcher.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/router.hpp"
#include "x_pointer.hpp"

namespace vaxel::gtk {
namespace {

// Runs the main loop until `done` holds or `limit` passes.
template <class Done>
bool spin_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs the main loop for `time`.
void spin_for(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    spin_until([&] { return std::chrono::steady_clock::now() > end; });
}

// Counts the log's critical messages (a library's failed check of its arguments).
class Criticals {
public:
    Criticals() { g_log_set_default_handler(count, &count_); }
    ~Criticals() { g_log_set_default_handler(g_log_default_handler, nullptr); }
    int count() const { return count_; }

private:
    static void count(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
        if (level & G_LOG_LEVEL_CRITICAL) ++*static_cast<int*>(data);
        g_log_default_handler(domain, level, message, nullptr);
    }
    int count_ = 0;
};

// A document on the page's own origin in a view of its own, on the program's
// web context: it calls the command channel as the page does, and goes on
// calling after the program's window has closed.
class OriginPage {
public:
    explicit OriginPage(WebKitWebContext* context)
        : holder_(gtk_offscreen_window_new()),
          view_(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr))) {
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), &loaded_);
        gtk_container_add(GTK_CONTAINER(holder_), GTK_WIDGET(view_));
        gtk_widget_show_all(holder_);
        webkit_web_view_load_html(view_, "<!doctype html><title>caller</title>", "vaxel-app://localhost/");
    }
    ~OriginPage() { gtk_widget_destroy(holder_); }
    OriginPage(const OriginPage&) = delete;
    OriginPage& operator=(const OriginPage&) = delete;

    bool loaded() const { return loaded_; }

    // Calls `name` through the command channel; the answer's status and text.
    std::string call(const std::string& name) {
        const std::string body = "const r = await fetch('ipc://localhost/' + encodeURIComponent(name), "
                                 "{method: 'POST', body: '{}'}); return r.status + ' ' + await r.text();";
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        g_variant_dict_insert(&arguments, "name", "s", name.c_str());
        // Shared with the callback, which may come after a wait this gives up.
        using Answer = std::shared_ptr<std::optional<std::string>>;
        auto answer = std::make_shared<std::optional<std::string>>();
        webkit_web_view_call_async_javascript_function(
            view_, body.c_str(), -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
            +[](GObject* view, GAsyncResult* result, gpointer data) {
                const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
                GError* error = nullptr;
                JSCValue* value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
                if (!value) {
                    **answer = std::string("script failed: ") + error->message;
                    g_error_free(error);
                    return;
                }
                gchar* text = jsc_value_to_string(value);
                **answer = text;
                g_free(text);
                g_object_unref(value);
            },
            new Answer(answer));
        if (!spin_until([&] { return answer->has_value(); }, std::chrono::seconds(20))) return "no answer";
        return **answer;
    }

private:
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer loaded) {
        if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(loaded) = true;
    }

    GtkWidget* holder_;
    WebKitWebView* view_;
    bool loaded_ = false;
};

class GtkWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
    void SetUp() override {
        static const EmbeddedAssets no_page{};
        app = std::make_unique<GtkApp>(build_app_context(no_page), std::make_unique<AuthState>(),
                                       std::vector<std::string>{"vaxel"}, ShellOptions{}, Platform{}, commands);
        app->open_main_window();
        window = gtk_widget_get_toplevel(GTK_WIDGET(app->web_view()));
        // Cleared when the window goes, by a test or by TearDown.
        g_signal_connect(window, "destroy", G_CALLBACK(gtk_widget_destroyed), &window);
        g_signal_connect(app->web_view(), "load-changed", G_CALLBACK(on_load_changed), this);
        ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(window); })) << "the window was not shown";
    }
    // The window and its web view go before the application object does, as
    // when the program quits: none of their handlers may outlive it.
    void TearDown() override {
        if (app->web_view()) g_signal_handlers_disconnect_by_data(app->web_view(), this);
        if (window) gtk_widget_destroy(window);
        EXPECT_TRUE(app->quit(std::chrono::seconds(5)));
    }

    // Routes one call of the page's own origin, as the command channel does.
    std::optional<IpcAnswer> call(const std::string& name) {
        std::optional<IpcAnswer> answer;
        route_ipc_call(app->services(), IpcCall{.name = name,
                                                .args = Json::object(),
                                                .local_origin = true,
                                                .window_label = "main",
                                                .webview_label = "main",
                                                .respond = [&](IpcAnswer a) { answer = std::move(a); }});
        return answer;
    }

    // Where the window is on the screen.
    std::pair<int, int> position() const {
        int left = 0;
        int top = 0;
        gdk_window_get_root_origin(gtk_widget_get_window(window), &left, &top);
        return {left, top};
    }
    // The page asks the window to follow the pointer once the primary button
    // went down on its title strip (and, for a quick click, came up again);
    // then the pointer moves 40 right and 30 down.
    enum class Click { held, quick };
    void drag_by_title_strip(Click click) {
        using hand = testing::XPointer;
        const auto [left, top] = position();
        hand::move_to(left + 20, top + 20);
        hand::press(true);
        if (click == Click::quick) hand::press(false);
        // As when the page asks, GTK has handled the click first: motion it had
        // yet to handle, with no button down, would end the move at once.
        ASSERT_TRUE(spin_until([] { return !gdk_events_pending(); }, std::chrono::seconds(20)))
            << "the window never handled the click";
        const auto answer = call("plugin:window|start_dragging");
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->ok) << answer->json;
        hand::move_to(left + 60, top + 50);
    }
    int count(WebKitLoadEvent event) const { return static_cast<int>(std::ranges::count(loads, event)); }
    // Waits for a load to commit beyond the `committed_before` already seen. After
    // a web process died that takes a pause and a new web process, which a
    // loaded machine may be slow to start.
    bool a_load_commits_after(int committed_before) {
        return spin_until([&] { return count(WEBKIT_LOAD_COMMITTED) > committed_before; }, std::chrono::seconds(20));
    }

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* test = static_cast<GtkWindow*>(data);
        test->loads.push_back(event);
        if (event != WEBKIT_LOAD_STARTED || !test->end_web_process_at_first_load) return;
        test->end_web_process_at_first_load = false;
        // Before anything else the main loop holds: the load has not committed yet.
        g_idle_add_full(G_PRIORITY_HIGH, +[](gpointer v) -> gboolean {
            webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(v));
            return G_SOURCE_REMOVE;
        }, view, nullptr);
    }

    const Dispatcher commands{std::span<const CommandSpec>{}};
    std::unique_ptr<GtkApp> app;
    GtkWidget* window = nullptr;
    std::vector<WebKitLoadEvent> loads;  // the web view's load events, in order
    bool end_web_process_at_first_load = false;
};

// The first load's web process is ended as soon as the load starts.
class GtkWindowDyingAtFirstLoad : public GtkWindow {
protected:
    GtkWindowDyingAtFirstLoad() { end_web_process_at_first_load = true; }
};

TEST_F(GtkWindow, the_start_dragging_command_makes_the_window_follow_the_pointer_while_the_button_is_down) {
    const auto [left, top] = position();
    drag_by_title_strip(Click::held);
    // With no window manager on the display, GTK moves the window itself.
    EXPECT_TRUE(spin_until([&] { return position() == std::pair{left + 40, top + 30}; }))
        << "the window is at " << position().first << "," << position().second;
    testing::XPointer::press(false);
}

TEST_F(GtkWindow, after_a_quick_click_on_the_title_strip_the_window_stays_where_it_is) {
    const auto before = position();
    drag_by_title_strip(Click::quick);
    spin_for(std::chrono::milliseconds(500));
    EXPECT_EQ(position(), before);
}

TEST_F(GtkWindow, closing_the_window_refuses_calls_from_that_moment) {
    OriginPage page(webkit_web_view_get_context(app->web_view()));
    ASSERT_TRUE(spin_until([&] { return page.loaded(); }, std::chrono::seconds(20)))
        << "the caller's page did not load";
    EXPECT_EQ(page.call("no-such-command"), R"(400 "Command no-such-command not found")")
        << "answered while the window is open";

    g_idle_add(+[](gpointer w) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(w));
        return G_SOURCE_REMOVE;
    }, window);
    gtk_main();  // ends because the window closed
    EXPECT_TRUE(app->quitting());
    EXPECT_EQ(page.call("no-such-command"), "503 the program is closing");
}

TEST_F(GtkWindow, a_page_whose_web_process_keeps_dying_is_given_up_and_the_window_says_so) {
    ASSERT_TRUE(a_load_commits_after(0)) << "the page was not loaded";
    // Three deaths are each followed by a reload after a pause; the fourth is not.
    for (int death = 1; death <= 3; ++death) {
        WebKitWebView* view = app->web_view();
        ASSERT_TRUE(view) << "the page was given up after " << death - 1 << " deaths";
        const int committed = count(WEBKIT_LOAD_COMMITTED);
        webkit_web_view_terminate_web_process(view);
        ASSERT_TRUE(a_load_commits_after(committed)) << "the page was not loaded again after death " << death;
    }
    ASSERT_TRUE(app->web_view());
    webkit_web_view_terminate_web_process(app->web_view());
    spin_for(std::chrono::milliseconds(1500));  // past the pause a reload would have waited for
    EXPECT_EQ(app->web_view(), nullptr);
    GtkWidget* shown = gtk_bin_get_child(GTK_BIN(window));
    ASSERT_TRUE(GTK_IS_LABEL(shown));
    EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(shown))).find("cannot show its page"), std::string::npos);
}

TEST_F(GtkWindowDyingAtFirstLoad, a_web_process_that_dies_before_the_first_load_commits_is_followed_by_a_load) {
    ASSERT_TRUE(spin_until([&] { return !end_web_process_at_first_load; }));
    EXPECT_TRUE(a_load_commits_after(0)) << "the page was not loaded again";
    EXPECT_EQ(count(WEBKIT_LOAD_STARTED), 2);
}

TEST_F(GtkWindow, a_window_closed_while_its_page_waits_to_be_loaded_again_is_left_alone) {
    Criticals criticals;
    webkit_web_view_terminate_web_process(app->web_view());
    gtk_widget_destroy(window);
    EXPECT_EQ(app->web_view(), nullptr);
    spin_for(std::chrono::milliseconds(1500));  // past the pause before loading again
    EXPECT_EQ(criticals.count(), 0);
}

}  // namespace
}  // namespace vaxel::gtk
