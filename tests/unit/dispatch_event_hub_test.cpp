/*
 * Drives the event commands the way a page does: calls go through route_ipc_call into the
 * EventHub, and the script text the hub builds for the page is compared word for word. A listen
 * call ties an event name to a handler number and returns a subscription id, which unlisten needs
 * later. Reloading the page is played by forget_all, after which old ids and channels must reach
 * nothing. The other direction, an emit from the page, ends in the app's emit callback, which the
 * fixture records.
 */
#include <gtest/gtest.h>

#include "app/command_table.hpp"
#include "dispatch_test_support.hpp"
#include "shell/event_hub.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"

namespace vaxel {
namespace {

using testing::AnswerLog;
using testing::make_call;

class EventCommands : public ::testing::Test {
protected:
    // Declared before the app because the app's callback appends to it: members are built in this
    // order and destroyed in reverse, so the list outlives the app.
    std::vector<std::pair<std::string, Json>> emitted;
    HeadlessApp app{testing::test_settings(), HeadlessApp::default_platform(),
                    [this](std::string_view name, const Json& payload) { emitted.emplace_back(name, payload); }};
    PluginRegistry plugins;
    EventHub events;
    // Built last, since it is made from the members above.
    ShellServices shell{app, plugins, events, program_dispatcher()};

    // Sends one call and blocks until its answer is logged. The log is new for each call, so the
    // fixed tag "x" cannot collide with an earlier answer. Without an answer the expectation fails
    // and a default one is returned, which lets the test run on.
    IpcAnswer call(const std::string& name, const Json& args) {
        AnswerLog log;
        route_ipc_call(shell, make_call(name, args, log.responder("x")));
        auto answer = log.wait("x");
        EXPECT_TRUE(answer) << name;
        return answer.value_or(IpcAnswer{});
    }

    // Subscribes a page handler and returns the id from the answer. The handler number is the
    // caller's choice; the id is the hub's, and it is what unlisten takes.
    std::uint32_t listen(const std::string& event, std::uint32_t handler) {
        auto answer = call("plugin:event|listen", {{"event", event}, {"target", {{"kind", "Any"}}}, {"handler", handler}});
        EXPECT_TRUE(answer.ok) << answer.json;
        return Json::parse(answer.json).get<std::uint32_t>();
    }
};

TEST_F(EventCommands, listeners_receive_their_event_and_unlisten_stops_it_at_once) {
    // No listener means no script, so the caller has nothing to run in the page.
    EXPECT_EQ(events.delivery_script("auth:changed", Json()), std::nullopt);

    auto first = listen("auth:changed", 7);
    auto second = listen("auth:changed", 9);
    // Handler 7 serves two events here, so a handler number alone does not identify a
    // subscription.
    auto other = listen("auth:error", 7);
    EXPECT_NE(first, second);
    EXPECT_NE(second, other);

    Json payload = Json::parse(R"({"signedIn":false,"expiresAt":null})");
    // One script carries the payload once and lists both targets in the order they subscribed. The
    // members were parsed with signedIn first but come out sorted, because Json orders its keys.
    EXPECT_EQ(events.delivery_script("auth:changed", payload),
              R"(window.__VAXEL_IPC__.deliver({"event":"auth:changed","payload":{"expiresAt":null,"signedIn":false},)"
              R"("targets":[{"handler":7,"id":)" + std::to_string(first) + R"(},{"handler":9,"id":)" +
                  std::to_string(second) + "}]})");

    auto answer = call("plugin:event|unlisten", {{"event", "auth:changed"}, {"eventId", first}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, "null");
    auto script = events.delivery_script("auth:changed", payload);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->find(R"("handler":7)"), std::string::npos);
    EXPECT_NE(script->find(R"("handler":9)"), std::string::npos);

    // The id of another event leaves this one alone; unknown ids are ignored.
    EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "auth:changed"}, {"eventId", other}}).ok);
    EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "auth:changed"}, {"eventId", 4000}}).ok);
    // The listener of auth:error survived although its id was passed to unlisten: the event name
    // given with it was another one.
    EXPECT_TRUE(events.delivery_script("auth:error", "x"));

    // With the last listener gone the event is back to producing no script.
    events.unlisten("auth:changed", second);
    EXPECT_EQ(events.delivery_script("auth:changed", payload), std::nullopt);
}

TEST_F(EventCommands, a_page_that_loads_again_starts_without_the_old_subscriptions) {
    const auto old_id = listen("auth:changed", 1);
    // Drops the subscriptions without restarting the id count, which the comparison of the two ids
    // below depends on.
    events.forget_all();
    EXPECT_EQ(events.delivery_script("auth:changed", Json()), std::nullopt);
    // The new page's handlers count from 1 again; its subscription is the only one.
    const auto new_id = listen("auth:changed", 1);
    EXPECT_NE(new_id, old_id) << "an old id never names a new subscription";
    auto script = events.delivery_script("auth:changed", Json());
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, R"(window.__VAXEL_IPC__.deliver({"event":"auth:changed","payload":null,"targets":[{"handler":1,"id":)" +
                           std::to_string(new_id) + "}]})");
    // The old page's unlisten, arriving late, ends nothing of the new page's.
    events.unlisten("auth:changed", old_id);
    EXPECT_TRUE(events.delivery_script("auth:changed", Json()));
}

TEST_F(EventCommands, a_page_that_loads_again_receives_nothing_sent_to_the_old_pages_channels) {
    // A channel holds more than its callback number. Both channels here are opened for callback 1,
    // yet after forget_all the first yields no script while the second does.
    const PageChannel old_page = events.open_channel(1);
    EXPECT_EQ(events.channel_script(old_page, Json{{"event", "Started"}}),
              R"(window.__VAXEL_IPC__.deliver({"channel":1,"message":{"event":"Started"}}))");
    events.forget_all();
    // The new page's callback 1 is another callback: the old page's progress stops.
    EXPECT_EQ(events.channel_script(old_page, Json{{"event", "Progress"}}), std::nullopt);
    const PageChannel new_page = events.open_channel(1);
    EXPECT_TRUE(events.channel_script(new_page, Json{{"event", "Started"}}));
}

TEST_F(EventCommands, records_reach_listeners_in_their_declared_member_order) {
    listen("auth:changed", 3);
    // OrderedJson keeps members as inserted; a plain Json would put expiresAt before signedIn.
    OrderedJson record;
    record["signedIn"] = true;
    record["expiresAt"] = 1700003600;
    // Takes the payload as finished text, so the record is not parsed again and its order
    // survives. The id is 1 because this is the first subscription of a fresh hub.
    EXPECT_EQ(events.delivery_script_text("auth:changed", compact(record)),
              R"(window.__VAXEL_IPC__.deliver({"event":"auth:changed","payload":{"signedIn":true,"expiresAt":1700003600},)"
              R"("targets":[{"handler":3,"id":1}]}))");

    std::vector<std::string> written;
    // The sink receives the serialised text, which makes the member order of an emitted record
    // observable.
    app.set_record_sink([&](std::string_view, const std::string& text) { written.push_back(text); });
    app.emit_record("auth:changed", record);
    EXPECT_EQ(written, std::vector<std::string>{R"({"signedIn":true,"expiresAt":1700003600})"});
}

TEST_F(EventCommands, event_names_and_payloads_cannot_break_out_of_the_script) {
    // Pasted in unescaped, this name would close the string and the call and start a statement of
    // its own.
    listen("a\");alert(1);//", 1);
    auto script = events.delivery_script("a\");alert(1);//", "</script>\u2028");
    ASSERT_TRUE(script);
    // The quote in the name gets a backslash and so stays inside the JSON string. The closing tag
    // and U+2028 pass through unchanged in the payload.
    EXPECT_EQ(*script, "window.__VAXEL_IPC__.deliver({\"event\":\"a\\\");alert(1);//\",\"payload\":\"</script>\u2028\","
                       "\"targets\":[{\"handler\":1,\"id\":1}]})");
}

TEST_F(EventCommands, bad_arguments_are_answered_with_the_argument_texts) {
    struct Row {
        const char* name;
        const char* args;
        const char* text;
    } rows[] = {
        {"plugin:event|listen", R"({"event":"auth:changed"})",
         "invalid args `handler` for command `plugin:event|listen`: command plugin:event|listen missing required key "
         "handler"},
        {"plugin:event|listen", R"({"event":1,"handler":1})",
         "invalid args `event` for command `plugin:event|listen`: invalid type: integer `1`, expected a string"},
        {"plugin:event|unlisten", R"({"event":"auth:changed","eventId":-1})",
         "invalid args `eventId` for command `plugin:event|unlisten`: invalid value: integer `-1`, expected an "
         "unsigned 32-bit integer"},
    };
    // The rows cover a missing key, a wrong type and a value out of range. An eventId of -1 is
    // refused and not wrapped round to a large unsigned id.
    for (const Row& r : rows) {
        auto answer = call(r.name, Json::parse(r.args));
        EXPECT_FALSE(answer.ok);
        // The error travels as a JSON string, so the expected text is quoted and escaped the same
        // way before comparing.
        EXPECT_EQ(answer.json, compact(Json(r.text))) << r.args;
    }
}

TEST_F(EventCommands, emit_from_the_page_goes_to_every_window) {
    EXPECT_EQ(call("plugin:event|emit", {{"event", "page:said"}, {"payload", {{"b", 1}}}}).json, "null");
    // An emit without a payload key is accepted and delivered with null as its payload.
    EXPECT_EQ(call("plugin:event|emit", {{"event", "page:quiet"}}).json, "null");
    // Has to stop the test on failure, because the lines below index both entries.
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[0].first, "page:said");
    EXPECT_EQ(emitted[0].second, Json::parse(R"({"b":1})"));
    EXPECT_EQ(emitted[1].first, "page:quiet");
    EXPECT_TRUE(emitted[1].second.is_null());
}

}  // namespace
}  // namespace vaxel
