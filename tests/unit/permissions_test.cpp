/*
 * Checks which calls from the page are let through to a command and what answer a refused,
 * unknown, unhandled or handled call gets. The first two tests ask the permission functions
 * directly; the Routing tests send whole calls through route_ipc_call and read the answer from a
 * log. Plug-in commands need a grant for the window "main", while own commands need only a local
 * page. A granted plug-in call then goes to the handler registered in the fixture's registry, so a
 * test has to add its handler before it routes the call.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/reply.hpp"
#include "dispatch_test_support.hpp"
#include "shell/dispatcher.hpp"
#include "shell/event_hub.hpp"
#include "shell/permissions.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"

namespace vaxel {
namespace {

using testing::AnswerLog;
using testing::make_call;

// Commands the shell's and plug-ins' manifests name that the page must not get.
const char* const kWithheld[] = {
    "app|app_hide", "app|app_show", "app|default_window_icon", "app|fetch_data_store_identifiers",
    "app|remove_data_store", "app|set_app_theme", "app|set_dock_visibility",
    "webview|clear_all_browsing_data", "webview|create_webview", "webview|create_webview_window", "webview|print",
    "webview|reparent", "webview|set_webview_auto_resize", "webview|set_webview_background_color",
    "webview|set_webview_focus", "webview|set_webview_position", "webview|set_webview_size",
    "webview|set_webview_zoom", "webview|webview_close", "webview|webview_hide", "webview|webview_show",
    "window|center", "window|close", "window|create", "window|destroy", "window|hide", "window|maximize",
    "window|minimize", "window|request_user_attention", "window|set_always_on_bottom", "window|set_always_on_top",
    "window|set_background_color", "window|set_badge_count", "window|set_badge_label", "window|set_closable",
    "window|set_content_protected", "window|set_cursor_grab", "window|set_cursor_icon",
    "window|set_cursor_position", "window|set_cursor_visible", "window|set_decorations", "window|set_effects",
    "window|set_enabled", "window|set_focus", "window|set_focusable", "window|set_fullscreen", "window|set_icon",
    "window|set_ignore_cursor_events", "window|set_max_size", "window|set_maximizable", "window|set_min_size",
    "window|set_minimizable", "window|set_overlay_icon", "window|set_position", "window|set_progress_bar",
    "window|set_resizable", "window|set_shadow", "window|set_simple_fullscreen", "window|set_size",
    "window|set_size_constraints", "window|set_skip_taskbar", "window|set_theme", "window|set_title",
    "window|set_title_bar_style", "window|set_visible_on_all_workspaces", "window|show",
    "window|start_resize_dragging", "window|toggle_maximize", "window|unmaximize", "window|unminimize",
    "dialog|message", "process|exit", "deep-link|get_current", "deep-link|is_registered", "deep-link|register",
    "deep-link|unregister", "opener|open_path", "opener|open_url", "opener|reveal_item_in_dir",
};

// The calls the page itself makes; each must be admitted.
const char* const kPageCalls[] = {
    "plugin:event|listen", "plugin:event|unlisten", "plugin:dialog|open", "plugin:dialog|save",
    "plugin:updater|check", "plugin:updater|download_and_install", "plugin:updater|download",
    "plugin:updater|install", "plugin:process|restart", "plugin:notification|is_permission_granted",
    "plugin:notification|request_permission", "plugin:notification|notify", "plugin:resources|close",
    "plugin:window|title", "plugin:window|start_dragging",
};

TEST(Permissions, the_grant_holds_116_distinct_plugin_commands) {
    auto names = granted_command_names();
    // The count is exact, so granting or withdrawing a command means changing this number along
    // with the tables above.
    EXPECT_EQ(names.size(), 116u);
    // The set finds a name that is listed twice, which the count alone would not show.
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
    for (const auto& name : names) {
        EXPECT_TRUE(split_plugin_command(name)) << name;
        // The webview label is left empty here: a grant depends on the page being local and on the
        // window, not on that label.
        EXPECT_TRUE(permission_admits(name, {true, "main", ""})) << name;
    }
    for (const char* name : kPageCalls) EXPECT_TRUE(distinct.contains(name)) << name;
    // The withheld names are stored without "plugin:", unlike the page's calls, so the prefix is
    // added before the lookup. Without it this check would pass for any name.
    for (const char* name : kWithheld) EXPECT_FALSE(distinct.contains(std::string("plugin:") + name)) << name;
}

TEST(Permissions, a_grant_admits_only_the_local_page_of_the_window_main) {
    // One caller and the expected decision. The name and the window label are compared exactly:
    // "Main", "main2", a trailing space or a third part after another "|" is enough for a refusal.
    // An own command such as auth_status is not admitted here either, because grants cover plug-in
    // commands only.
    struct Row {
        const char* name;
        bool local;
        const char* window;
        const char* webview;
        bool admitted;
    } rows[] = {
        {"plugin:window|title", true, "main", "main", true},
        {"plugin:window|title", true, "main", "", true},
        {"plugin:window|title", false, "main", "main", false},
        {"plugin:window|title", true, "Main", "main", false},
        {"plugin:window|title", true, "main2", "main", false},
        {"plugin:window|title", true, "", "main", false},
        {"plugin:dialog|open", true, "settings", "", false},
        {"plugin:window|title ", true, "main", "", false},
        {"plugin:window|Title", true, "main", "", false},
        {"plugin:window", true, "main", "", false},
        {"plugin:|title", true, "main", "", false},
        {"plugin:window|title|x", true, "main", "", false},
        {"window|title", true, "main", "", false},
        {"auth_status", true, "main", "", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(permission_admits(r.name, {r.local, r.window, r.webview}), r.admitted)
            << r.name << " local=" << r.local << " window=" << r.window;
    }
}

// Holds a complete shell with one own command and no plug-in handlers. GoogleTest makes a new
// object for each test, so handlers added in one test are not there in the next.
class Routing : public ::testing::Test {
protected:
    // Its answer is "null", which the tests use to see that the command really ran.
    std::vector<CommandSpec> rows{
        {"auth_status", Mode::Sync, {}, [](AppHandle&, const Args&) -> Result<std::string> { return reply_null(); }},
    };
    Dispatcher dispatcher{rows};
    HeadlessApp app{testing::test_settings(), HeadlessApp::default_platform(), nullptr};
    PluginRegistry plugins;
    EventHub events;
    // Built from the four members above. Members are initialised in the order of their
    // declaration, so this one must stay below them.
    ShellServices shell{app, plugins, events, dispatcher};

    // Sends one call with empty arguments and returns its answer. The defaults describe the page
    // that is allowed most, a local one in the window "main", so a test names only what differs.
    IpcAnswer route(const std::string& name, bool local = true, const std::string& window = "main") {
        AnswerLog log;
        route_ipc_call(shell, make_call(name, Json::object(), log.responder("x"), local, window));
        // The answer is waited for rather than read at once, since a handler may pass its call on
        // to a task, as one case below does.
        auto answer = log.wait("x");
        EXPECT_TRUE(answer);
        // Checked for each routed call, so a second answer fails whichever test caused it.
        EXPECT_EQ(log.count("x"), 1);
        // When no answer came, an empty one is returned, so the caller's checks can still run
        // after the failure above.
        return answer.value_or(IpcAnswer{});
    }
};

// The refusal repeats the name exactly as it was sent and comes as a JSON string, hence the
// quoting through compact.
TEST_F(Routing, refused_calls_name_the_command_as_sent) {
    // No handler is registered for these names. The refusal text shows that the grant stopped
    // them, as a granted name without a handler gets a different message.
    for (const char* withheld : kWithheld) {
        const std::string name = std::string("plugin:") + withheld;
        auto answer = route(name);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.json, compact(Json("Command " + name + " not allowed by ACL")));
    }
    // Calls refused because of the caller or because the plug-in is unknown. They get the same
    // text as a withheld command, so the answer does not tell which rule applied.
    struct Row {
        const char* name;
        bool local;
        const char* window;
    } refused[] = {
        {"plugin:window|title", true, "other"},     // another window
        {"plugin:window|title", false, "main"},     // a remote frame
        {"auth_status", false, "main"},             // own command from a remote frame
        {"no_such_command", false, "main"},         // unknown, remote: refused before lookup
        {"plugin:nosuch|thing", true, "main"},
    };
    for (const Row& r : refused) {
        auto answer = route(r.name, r.local, r.window);
        EXPECT_FALSE(answer.ok) << r.name;
        EXPECT_EQ(answer.json, compact(Json(std::string("Command ") + r.name + " not allowed by ACL"))) << r.name;
    }
}

TEST_F(Routing, own_commands_from_the_local_page_need_no_grant) {
    // The command runs although permission_admits refuses its name: for own commands the router
    // does not ask for a grant.
    auto ok = route("auth_status");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.json, "null");
    // The window label does not matter to own commands.
    EXPECT_TRUE(route("auth_status", true, "other").ok);
    // One letter short of the real name. From the local page an unknown own command is reported as
    // not found, whereas a remote frame gets the refusal above for a known and an unknown name
    // alike.
    auto unknown = route("auth_statu");
    EXPECT_EQ(unknown.json, compact(Json("Command auth_statu not found")));
}

TEST_F(Routing, a_granted_command_without_a_handler_is_an_error_not_success) {
    // These names must be in the grant, or the calls would be refused before the search for a
    // handler and the message would differ.
    for (const char* name : {"plugin:window|title", "plugin:updater|check", "plugin:event|emit_to"}) {
        auto answer = route(name);
        EXPECT_FALSE(answer.ok) << name;
        EXPECT_EQ(answer.json, compact(Json(std::string("Command ") + name + " is not available in this build")));
    }
}

TEST_F(Routing, an_admitted_call_reaches_its_registered_handler) {
    std::string seen;
    // The handler writes to a local variable of this test. That holds because route() waits for
    // the answer, and the name is stored before the answer is given.
    plugins.add("plugin:dialog|open", [&](ShellServices&, IpcCall call) {
        seen = call.name;
        call.respond(ipc_ok(R"("/tmp/x")"));
    });
    auto answer = route("plugin:dialog|open");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, R"("/tmp/x")");
    EXPECT_EQ(seen, "plugin:dialog|open");
    // The same handler stays out of reach from another window.
    seen.clear();
    // The name was cleared just before, so an empty text afterwards proves that the handler did
    // not run; the refused answer alone would not show that.
    EXPECT_FALSE(route("plugin:dialog|open", true, "other").ok);
    EXPECT_EQ(seen, "");
}

// Whatever a handler does with its call, route() must see exactly one answer, and expected says
// which one.
TEST_F(Routing, plug_in_calls_are_answered_exactly_once_whatever_their_handler_does) {
    struct Case {
        const char* name;
        PluginHandler handler;
        std::string expected;
    };
    // An exception thrown by the handler itself is reported with its message. A call that is
    // dropped, or lost with a failing task, gets the general text instead. If a handler answers
    // twice, the first answer counts and the second is ignored.
    const std::vector<Case> cases = {
        {"throws before answering", [](ShellServices&, IpcCall) { throw std::runtime_error("no display"); },
         compact(Json("command plugin:dialog|open failed: no display"))},
        {"drops the call", [](ShellServices&, IpcCall) {}, compact(Json("command plugin:dialog|open ended without an answer"))},
        {"its task throws",
         [](ShellServices& shell, IpcCall call) {
             // The call is moved into the task, so the task holds it after the handler has
             // returned. It is answered when the failed task lets go of it, and the exception's
             // own message does not appear in that answer.
             shell.app.spawn_task([call = std::move(call)] { throw std::runtime_error("the portal went away"); });
         },
         compact(Json("command plugin:dialog|open ended without an answer"))},
        {"answers twice",
         [](ShellServices&, IpcCall call) {
             call.respond(ipc_ok("1"));
             call.respond(ipc_ok("2"));
         },
         "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding a handler under a name already in use replaces the earlier one, so each row runs
        // its own handler.
        plugins.add("plugin:dialog|open", c.handler);
        EXPECT_EQ(route("plugin:dialog|open").json, c.expected);
    }
}

}  // namespace
}  // namespace vaxel
