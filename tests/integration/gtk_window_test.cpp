// The program's window on a real display: the page's title strip moves it,
// closing it starts quitting at once, and a page that keeps dying is given up.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "auth/auth_state.hpp"
#include "shell/dispatcher.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/router.hpp"

namespace vaxel::gtk {
namespace {

// Runs the main loop until `done` holds or five seconds pass.
template <class Done>
bool spin_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class GtkWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
    void SetUp() override {
        static const EmbeddedAssets no_page{};
        app = std::make_unique<GtkApp>(build_app_context(no_page), std::make_unique<AuthState>(),
                                       std::vector<std::string>{"vaxel"}, ShellOptions{}, Platform{}, commands);
        app->open_main_window();
        window = gtk_widget_get_toplevel(GTK_WIDGET(app->web_view()));
        ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(window); })) << "the window was not shown";
    }
    void TearDown() override {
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

    const Dispatcher commands{std::span<const CommandSpec>{}};
    std::unique_ptr<GtkApp> app;
    GtkWidget* window = nullptr;
};

TEST_F(GtkWindow, the_start_dragging_command_makes_the_window_follow_the_pointer) {
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    ASSERT_FALSE(gdk_display_device_is_grabbed(display, pointer));

    const auto answer = call("plugin:window|start_dragging");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok) << answer->json;
    // With no window manager on the display, GTK moves the window itself: it
    // holds the pointer until the button is released.
    EXPECT_TRUE(spin_until([&] { return gdk_display_device_is_grabbed(display, pointer); }));
    gtk_widget_destroy(window);
}

TEST_F(GtkWindow, closing_the_window_refuses_calls_from_that_moment) {
    EXPECT_FALSE(app->quitting());
    g_idle_add(+[](gpointer w) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(w));
        return G_SOURCE_REMOVE;
    }, window);
    gtk_main();  // ends because the window closed
    EXPECT_TRUE(app->quitting()) << "calls are refused once the window has closed";
}

TEST_F(GtkWindow, a_page_whose_web_process_keeps_dying_is_given_up_and_the_window_says_so) {
    // Three deaths are each followed by a reload after a pause; the fourth is not.
    for (int death = 1; death <= 4; ++death) {
        WebKitWebView* view = app->web_view();
        ASSERT_TRUE(view) << "the page was given up after " << death - 1 << " deaths";
        webkit_web_view_terminate_web_process(view);
        const auto reloaded = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        spin_until([&] { return std::chrono::steady_clock::now() > reloaded; });
    }
    EXPECT_EQ(app->web_view(), nullptr);
    GtkWidget* shown = gtk_bin_get_child(GTK_BIN(window));
    ASSERT_TRUE(GTK_IS_LABEL(shown));
    EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(shown))).find("cannot show its page"), std::string::npos);
}

}  // namespace
}  // namespace vaxel::gtk
