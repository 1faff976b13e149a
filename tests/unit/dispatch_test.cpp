/*
 * Checks how a call from the page finds its command row, has its arguments read, runs and is
 * answered exactly once. A small table of fake rows stands behind a Dispatcher, and calls go
 * either straight to it or through route_ipc_call, with answers collected by tag in an AnswerLog.
 * Sync rows run on the calling thread, Task rows on workers, so answers to tasks may overtake each
 * other. The last test applies the naming rules to the program's own command table.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <regex>
#include <set>
#include <thread>

#include "app/command_table.hpp"
#include "core/reply.hpp"
#include "dispatch_test_support.hpp"
#include "shell/dispatcher.hpp"
#include "shell/event_hub.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"

namespace vaxel {
namespace {

using testing::AnswerLog;
using testing::make_call;

// Gives the name of the calling thread, so it has to be called from inside the job under test.
// Sixteen bytes hold the longest name Linux allows.
std::string thread_name() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// A small table of fake rows that records where and how often bodies ran.
struct FakeCommands {
    // Shows whether a call was refused before its body ran. It is atomic because Task rows count
    // from worker threads.
    std::atomic<int> body_runs{0};
    std::promise<void> release_slow;
    // Holds slow_task until a test sets release_slow.
    std::shared_future<void> slow_gate = release_slow.get_future().share();
    std::thread::id sync_thread;
    // Written on a worker and read only after that call's answer has arrived.
    std::string task_thread_name;
    // The bodies capture this, so the struct must stay where it was built; its atomic member
    // already rules out copying.
    std::vector<CommandSpec> rows;

    FakeCommands() {
        rows = {
            {"whoami", Mode::Sync, {},
             [this](AppHandle&, const Args&) -> Result<std::string> {
                 ++body_runs;
                 sync_thread = std::this_thread::get_id();
                 return reply_null();
             }},
            {"auth_status", Mode::Sync, {},
             [](AppHandle&, const Args&) -> Result<std::string> {
                 OrderedJson record;
                 record["signedIn"] = true;
                 record["expiresAt"] = 5;
                 return reply_record(record);
             }},
            {"service_echo", Mode::Task, {{"value", ArgKind::Json}},
             [this](AppHandle&, const Args& args) -> Result<std::string> {
                 ++body_runs;
                 task_thread_name = thread_name();
                 return reply_json(args.json("value"));
             }},
            {"echo_number", Mode::Task, {{"n", ArgKind::U32}, {"delayMs", ArgKind::OptU32}},
             [](AppHandle&, const Args& args) -> Result<std::string> {
                 // Without delayMs the answer comes at once.
                 std::this_thread::sleep_for(std::chrono::milliseconds(args.opt_u32("delayMs").value_or(0)));
                 return reply_json(args.u32("n"));
             }},
            {"slow_task", Mode::Task, {},
             [this](AppHandle&, const Args&) -> Result<std::string> {
                 // Blocks its worker, so a test that calls this row must release the gate before
                 // it waits for the answer.
                 slow_gate.wait();
                 return reply_json("slow");
             }},
            {"fails_task", Mode::Task, {{"projectUuid", ArgKind::Text}},
             [this](AppHandle&, const Args&) -> Result<std::string> {
                 ++body_runs;
                 return fail("not signed in");
             }},
            {"throws_task", Mode::Task, {},
             [](AppHandle&, const Args&) -> Result<std::string> { throw std::runtime_error("boom"); }},
            {"project_report_comparable_remove", Mode::Task, {{"itemIndex", ArgKind::I64}},
             [](AppHandle&, const Args& args) -> Result<std::string> { return reply_json(args.i64("itemIndex")); }},
        };
    }
};

class Dispatch : public ::testing::Test {
protected:
    FakeCommands fake;
    // The dispatcher refers to the rows in fake and does not copy them: find returns addresses
    // inside fake.rows. So fake is declared first, and its rows must not be changed afterwards.
    Dispatcher dispatcher{fake.rows};
    HeadlessApp app{testing::test_settings(), HeadlessApp::default_platform(), nullptr};
    PluginRegistry plugins;
    EventHub events;
    ShellServices shell{app, plugins, events, dispatcher};
    AnswerLog log;

    // Routes a call from the program's own page and waits for its answer.
    IpcAnswer call(const std::string& name, std::optional<Json> args = Json::object()) {
        // The command name doubles as the answer's tag. Tests that send one command repeatedly and
        // count the answers use tags or a log of their own.
        route_ipc_call(shell, make_call(name, std::move(args), log.responder(name)));
        auto answer = log.wait(name);
        EXPECT_TRUE(answer) << name << " was not answered";
        return answer.value_or(IpcAnswer{});
    }
};

TEST_F(Dispatch, names_match_exactly_or_are_not_found) {
    // One character longer than project_report_comparable_remove, which has 32 and is the longest
    // name in the fake table.
    const std::string too_long(33, 'a');
    // The explicit length of 8 keeps the text after the nul. Built from the literal alone, the
    // string would end there and equal the valid name "whoami".
    const std::string nul_inside("whoami\0x", 8);
    for (const std::string& name : {std::string("WHOAMI"), std::string("Whoami"), std::string(" whoami"),
                                    std::string("whoami "), std::string("whoam"), std::string("whoamj"),
                                    std::string(""), std::string("auth_statuss"), too_long, nul_inside,
                                    std::string("project_report_comparable_removE"),
                                    std::string("project_report_comparable_remove_")}) {
        // The near misses vary case, surrounding spaces, length and only the last character, so a
        // match on a prefix or on length plus first letters would be caught.
        EXPECT_EQ(dispatcher.find(name), nullptr) << name;
        auto answer = call(name);
        EXPECT_FALSE(answer.ok) << name;
        EXPECT_EQ(answer.json, compact(Json("Command " + name + " not found"))) << name;
        EXPECT_EQ(log.count(name), 1) << name;
    }
    // None of the look-alikes of whoami reached its body.
    EXPECT_EQ(fake.body_runs, 0);
    // Compares addresses and not just names: find must return the very row of the table.
    for (const CommandSpec& row : fake.rows) EXPECT_EQ(dispatcher.find(row.name), &row) << row.name;
}

TEST_F(Dispatch, an_unknown_name_is_left_to_the_caller_untouched) {
    bool answered = false;
    IpcCall c = make_call("nosuchcommand", Json::object(), [&](IpcAnswer) { answered = true; });
    // A false result means the call was not taken. std::move is only a cast, so the caller can
    // still read the name and use the responder to answer "not found" itself.
    EXPECT_FALSE(dispatcher.dispatch(app, std::move(c)));
    EXPECT_FALSE(answered);
    EXPECT_EQ(c.name, "nosuchcommand");  // NOLINT(bugprone-use-after-move): the point of this test
    ASSERT_TRUE(c.respond);
}

TEST_F(Dispatch, a_synchronous_row_is_answered_on_the_calling_thread_before_dispatch_returns) {
    bool answered = false;
    IpcAnswer got;
    // whoami declares no arguments, and an undeclared key in the payload is ignored, not refused.
    EXPECT_TRUE(dispatcher.dispatch(app, make_call("whoami", Json::parse(R"({"unknownKey":1})"), [&](IpcAnswer a) {
        answered = true;
        got = a;
    })));
    // Checked without any wait, because a Sync row has been answered by the time dispatch returns.
    EXPECT_TRUE(answered);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.json, "null");
    EXPECT_EQ(fake.sync_thread, std::this_thread::get_id());
}

TEST_F(Dispatch, a_task_row_runs_on_a_named_worker) {
    auto answer = call("service_echo", Json::parse(R"({"value":[1]})"));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(fake.task_thread_name, "vaxel-worker");
}

TEST_F(Dispatch, replies_sort_json_members_and_keep_record_order) {
    // Sorting applies at every depth, also to objects within arrays, while array order and the
    // spaces inside strings are left alone.
    auto json = call("service_echo", Json::parse(R"({"value":{"z":1,"a":{"y":[{"d":1,"c":2}],"b":" x "}}})"));
    EXPECT_TRUE(json.ok);
    EXPECT_EQ(json.json, R"({"a":{"b":" x ","y":[{"c":2,"d":1}]},"z":1})");

    auto record = call("auth_status");
    EXPECT_TRUE(record.ok);
    // A record keeps the order in which its body set the members, where sorting would put
    // expiresAt first.
    EXPECT_EQ(record.json, R"({"signedIn":true,"expiresAt":5})");
}

TEST_F(Dispatch, failures_are_answered_as_one_json_string) {
    struct Row {
        const char* name;
        const char* args;
        const char* text;
        // Tells whether the body counted a run. The body of throws_task does run but throws
        // without touching the counter, hence false in its row.
        bool body_ran;
    } rows[] = {
        {"fails_task", R"({"projectUuid":"p"})", "not signed in", true},
        {"fails_task", R"({"projectUuid":null})",
         "invalid args `projectUuid` for command `fails_task`: invalid type: null, expected a string", false},
        {"echo_number", R"({"delayMs":"x"})",
         "invalid args `n` for command `echo_number`: command echo_number missing required key n", false},
        {"throws_task", "{}", "command throws_task failed: boom", false},
    };
    for (const Row& r : rows) {
        // Starts each row from zero, so the count below belongs to this call alone.
        fake.body_runs = 0;
        // A log for each row, since fails_task occurs twice and every row uses the tag "x".
        AnswerLog own;
        route_ipc_call(shell, make_call(r.name, Json::parse(r.args), own.responder("x")));
        auto answer = own.wait("x");
        ASSERT_TRUE(answer) << r.args;
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->json, compact(Json(r.text))) << r.args;
        // Waits for the workers to finish before counting, so a second answer sent late would be
        // noticed.
        app.wait_idle();
        EXPECT_EQ(own.count("x"), 1);
        EXPECT_EQ(fake.body_runs, r.body_ran ? 1 : 0) << r.args;
    }
}

TEST_F(Dispatch, a_bytes_payload_is_refused_by_a_row_that_reads_a_key) {
    // Missing arguments stand for a payload of raw bytes, in which no key can be looked up.
    auto answer = call("echo_number", std::nullopt);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, compact(Json("invalid args `n` for command `echo_number`: command echo_number expected a "
                                        "value for key n but the IPC call used a bytes payload")));
    // A row that reads no key accepts the same payload.
    EXPECT_EQ(call("whoami", std::nullopt).json, "null");
}

TEST_F(Dispatch, a_slow_task_does_not_delay_a_fast_one) {
    route_ipc_call(shell, make_call("slow_task", Json::object(), log.responder("slow")));
    // Each fast call is awaited before the next is sent, so all twenty finish while slow_task
    // still holds its worker.
    for (int i = 0; i < 20; ++i) {
        auto tag = "fast" + std::to_string(i);
        route_ipc_call(shell, make_call("echo_number", Json{{"n", i}}, log.responder(tag)));
        auto answer = log.wait(tag);
        ASSERT_TRUE(answer) << "a fast call waited behind the slow one";
        EXPECT_EQ(answer->json, std::to_string(i));
    }
    // Still unanswered, which proves the fast calls did not run after it.
    EXPECT_EQ(log.count("slow"), 0);
    fake.release_slow.set_value();
    auto slow = log.wait("slow");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->json, R"("slow")");
    // Answers arrive in the order tasks end, not the order of the calls.
    EXPECT_EQ(log.order().front(), "fast0");
    EXPECT_EQ(log.order().back(), "slow");
}

TEST_F(Dispatch, many_calls_in_flight_are_each_answered_exactly_once) {
    constexpr int kCalls = 300;
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&, t] {
            // Each thread takes every third number from its own start, thread 1 taking 1, 4 and so
            // on up to 298, so together they send 0 to 299 once each.
            for (int i = t; i < kCalls; i += 3) {
                // Later calls finish sooner, so answers cross each other.
                Json args{{"n", i}, {"delayMs", (kCalls - i) % 7}};
                // The delay runs from 0 to 6 ms: call 0 waits 6 ms (300 % 7) and call 6 none (294
                // % 7). The number serves as argument and tag, so an answer given to the wrong
                // call would show.
                route_ipc_call(shell, make_call("echo_number", args, log.responder(std::to_string(i))));
            }
        });
    }
    // All calls have been routed once the callers are joined; the answers may still be on their
    // way.
    for (auto& t : callers) t.join();
    ASSERT_TRUE(log.wait_count(kCalls));
    // wait_count can be satisfied before a surplus answer arrives. Letting the workers finish
    // first makes the exact counts below meaningful.
    app.wait_idle();
    for (int i = 0; i < kCalls; ++i) {
        auto tag = std::to_string(i);
        EXPECT_EQ(log.count(tag), 1) << tag;
        EXPECT_EQ(log.wait(tag)->json, tag);
    }
    // The sum over all tags, which would also reveal an answer under a tag nobody used.
    EXPECT_EQ(log.order().size(), static_cast<std::size_t>(kCalls));
}

TEST_F(Dispatch, a_negative_signed_index_is_accepted) {
    // The row declares itemIndex as I64, so the sign is kept from payload to reply; a U32 argument
    // such as n has no room for it.
    auto answer = call("project_report_comparable_remove", Json{{"itemIndex", -2}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, "-2");
}

// The program's own table, whoever contributed its rows.
TEST(CommandTable, names_are_unique_snake_case_and_matchable) {
    // Kept in a local because the dispatcher hands out addresses of these rows, which are compared
    // below.
    auto table = command_table();
    Dispatcher dispatcher(table);
    std::set<std::string_view> seen;
    const std::regex snake("[a-z][a-z0-9_]*");
    for (const CommandSpec& row : table) {
        // insert reports false for a name already present, and that is how a duplicate is found.
        EXPECT_TRUE(seen.insert(row.name).second) << "duplicate " << row.name;
        EXPECT_GE(row.name.size(), Dispatcher::kMinNameLength) << row.name;
        EXPECT_LE(row.name.size(), Dispatcher::kMaxNameLength) << row.name;
        // regex_match has to cover the whole name, so capitals, a dash or a leading digit fail.
        EXPECT_TRUE(std::regex_match(std::string(row.name), snake)) << row.name;
        EXPECT_EQ(dispatcher.find(row.name), &row) << row.name;
        // A row without a body would be found by name but have nothing to run.
        EXPECT_TRUE(row.body) << row.name;
        // Started afresh for each row: a key must be unique within one command, while different
        // commands may share it.
        std::set<std::string_view> keys;
        for (const ArgSpec& arg : row.args) EXPECT_TRUE(keys.insert(arg.key).second) << row.name << " " << arg.key;
    }
}

}  // namespace
}  // namespace vaxel
