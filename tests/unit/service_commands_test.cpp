// The plain service commands, run through the dispatcher with a sender that
// records each request instead of sending it.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "api/service_command.hpp"
#include "api/service_reply.hpp"
#include "core/json_read.hpp"
#include "nested_json.hpp"
#include "dispatch_test_support.hpp"
#include "service_request_cases.hpp"
#include "shell/dispatcher.hpp"
#include "support/headless_app.hpp"

namespace vaxel {
namespace {

class RecordingSender {
public:
    using Answer = std::function<Result<Json>(const ServiceRequest&)>;

    ServiceSender sender() {
        return [this](AppHandle&, const ServiceRequest& request) -> Result<std::string> {
            std::lock_guard lock(mutex_);
            sent_.push_back(request);
            Result<Json> answer = answer_ ? answer_(request) : Result<Json>(Json::object());
            if (!answer) return fail(answer.error());
            return write_reply(*answer);
        };
    }
    void answer_with(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    std::vector<ServiceRequest> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(sent_, {});
    }

private:
    std::mutex mutex_;
    std::vector<ServiceRequest> sent_;
    Answer answer_;
};

class ServiceCommandsTest : public ::testing::Test {
protected:
    // The page's call, answered through the dispatcher exactly as in the program.
    IpcAnswer call(std::string_view name, std::string_view args_json) {
        auto promise = std::make_shared<std::promise<IpcAnswer>>();
        auto future = promise->get_future();
        std::optional<Json> args = Json::parse(args_json);
        bool matched = dispatcher_.dispatch(
            app_, testing::make_call(std::string(name), std::move(args),
                                     [promise](IpcAnswer answer) { promise->set_value(std::move(answer)); }));
        if (!matched) return ipc_error("no such command");
        if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return ipc_error("no answer");
        return future.get();
    }

    RecordingSender recorder_;
    std::vector<CommandSpec> rows_ = service_command_rows(recorder_.sender());
    Dispatcher dispatcher_{rows_};
    HeadlessApp app_{testing::test_settings(), HeadlessApp::default_platform(), nullptr};
};

std::string query_text(const QueryPairs& query) {
    std::string out;
    for (const auto& [name, value] : query) out += (out.empty() ? "" : "&") + name + "=" + value;
    return out;
}

bool is_dropped(std::string_view name) {
    for (const ServiceCommand& command : service_command_descriptions())
        if (command.name == name) return command.reply == ServiceReply::Dropped;
    return false;
}

TEST_F(ServiceCommandsTest, every_command_sends_its_request) {
    for (const auto& c : testing::service_request_cases()) {
        SCOPED_TRACE(std::string(c.command) + " " + std::string(c.args));
        IpcAnswer answer = call(c.command, c.args);
        EXPECT_TRUE(answer.ok) << answer.json;
        auto sent = recorder_.take();
        ASSERT_EQ(sent.size(), 1u);
        const ServiceRequest& request = sent[0];
        EXPECT_EQ(request.method == ServiceMethod::Get ? "GET" : "POST", c.method);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(query_text(request.query), c.query);
        EXPECT_EQ(request.method == ServiceMethod::Get ? std::string() : compact(request.body), c.body);
        EXPECT_EQ(request.timeout.count(), c.timeout_seconds);
    }
}

TEST_F(ServiceCommandsTest, every_command_has_a_request_case) {
    std::set<std::string_view> covered;
    for (const auto& c : testing::service_request_cases()) covered.insert(c.command);
    for (const ServiceCommand& command : service_command_descriptions())
        EXPECT_TRUE(covered.contains(command.name)) << command.name;
}

TEST(ServiceCommandTable, holds_the_plain_service_commands_and_nothing_else) {
    const std::set<std::string_view> expected = {
        "projects_list", "projects_get", "projects_create", "projects_remove", "project_interview",
        "project_products", "project_product_add", "project_product_remove", "catalogue_list",
        "project_run_preflight", "project_run", "project_reports", "project_run_gate", "validate_fan_out_candidate",
        "project_run_confirm", "project_report", "project_report_summary_retry", "project_report_index",
        "project_report_comparable_remove", "project_report_remove", "reports_active", "project_monitors",
        "project_chat_history", "notes_list", "note_create", "note_update", "note_remove", "artifact_templates",
        "artifacts_list", "artifact_get", "artifact_create", "artifact_rename", "artifact_remove",
        "artifact_brief_history", "artifact_brief", "documents_list", "documents_get", "documents_remove",
        "briefs_list", "briefs_mark_read", "watchlist_list", "watchlist_get", "watchlist_add", "watchlist_remove",
        "watchlist_resolve", "research_get", "research_list", "billing_wallet", "billing_plans",
        "billing_agents_quote", "billing_purchase_intent", "billing_agents_purchase_intent",
        "billing_wallet_setup_intent", "billing_pay_saved_card", "billing_overage_preview", "billing_overage_confirm",
        "billing_ledger", "billing_receipt", "billing_card_remove"};
    std::multiset<std::string_view> names;
    for (const ServiceCommand& command : service_command_descriptions()) names.insert(command.name);
    EXPECT_EQ(names, std::multiset<std::string_view>(expected.begin(), expected.end()));

    const std::set<std::string_view> dropped = {"projects_remove", "project_product_remove",
                                                "project_report_summary_retry", "project_report_index",
                                                "project_report_comparable_remove", "project_report_remove",
                                                "note_remove", "documents_remove", "briefs_mark_read",
                                                "watchlist_remove"};
    for (const ServiceCommand& command : service_command_descriptions()) {
        SCOPED_TRACE(command.name);
        EXPECT_EQ(command.reply == ServiceReply::Dropped, dropped.contains(command.name));
        // Every value comes from an argument the row decodes.
        for (const ServiceField& field : command.fields) {
            if (field.source == FieldSource::Constant) continue;
            EXPECT_TRUE(std::ranges::any_of(command.args, [&](const ArgSpec& a) { return a.key == field.arg; }))
                << field.key;
        }
        // The GET helper has a fixed 60-second time-out.
        if (command.method == ServiceMethod::Get) {
            EXPECT_EQ(command.timeout, kServiceTimeout);
        }
    }
}

TEST_F(ServiceCommandsTest, kept_replies_pass_through_with_sorted_keys_and_dropped_ones_become_null) {
    recorder_.answer_with([](const ServiceRequest&) -> Result<Json> {
        return Json::parse(R"({"z":[{"y":1,"b":2}],"a":"\u00e9"})");
    });
    for (const auto& c : testing::service_request_cases()) {
        SCOPED_TRACE(c.command);
        IpcAnswer answer = call(c.command, c.args);
        ASSERT_TRUE(answer.ok) << answer.json;
        EXPECT_EQ(answer.json, is_dropped(c.command) ? "null" : R"({"a":"é","z":[{"b":2,"y":1}]})");
    }
}

TEST_F(ServiceCommandsTest, an_empty_answer_gives_null) {
    // The helpers give null for a 204.
    recorder_.answer_with([](const ServiceRequest&) -> Result<Json> { return Json(nullptr); });
    for (std::string_view name : {"project_report", "note_update", "project_run", "documents_remove"}) {
        for (const auto& c : testing::service_request_cases()) {
            if (c.command != name) continue;
            IpcAnswer answer = call(c.command, c.args);
            EXPECT_TRUE(answer.ok) << name;
            EXPECT_EQ(answer.json, "null") << name;
            break;
        }
    }
}

TEST_F(ServiceCommandsTest, failures_reach_the_page_unchanged_also_where_the_reply_is_dropped) {
    const std::string text =
        R"(/v1/projects/report/remove returned 404 Not Found: {"error":"NOT_FOUND","message":"no such report"})";
    recorder_.answer_with([&](const ServiceRequest&) -> Result<Json> { return fail(text); });
    for (const auto& c : testing::service_request_cases()) {
        SCOPED_TRACE(c.command);
        IpcAnswer answer = call(c.command, c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.json, compact(Json(text)));
    }
    recorder_.take();
}

struct ArgumentErrorCase {
    std::string_view command;
    std::string_view args;
    std::string_view key;            // the argument the error names
    std::string_view whole_text;     // the exact text, when fixed; else only the prefix is checked
};

TEST_F(ServiceCommandsTest, argument_errors_fail_before_anything_is_sent) {
    const std::vector<ArgumentErrorCase> cases = {
        {"billing_overage_preview", R"({"agentsNeeded":4294967296})", "agentsNeeded"},
        {"billing_overage_preview", R"({"agentsNeeded":-1})", "agentsNeeded"},
        {"billing_overage_preview", R"({"agentsNeeded":2.5})", "agentsNeeded"},
        {"billing_ledger", R"({"filter":"all","limit":4294967296})", "limit"},
        {"projects_list", R"({"limit":-1})", "limit"},
        {"projects_list", R"({"limit":"5"})", "limit"},
        {"briefs_list", R"({"limit":1.0})", "limit"},
        {"project_interview", R"({"transcript":"a","message":"m"})", "transcript"},
        {"project_interview", R"({"transcript":["a",1],"message":"m"})", "transcript"},
        {"project_run_confirm", R"({"projectUuid":"p","reportUuid":"r","included":"A"})", "included"},
        {"project_report_comparable_remove", R"({"projectUuid":"p","reportUuid":"r","itemIndex":"1"})", "itemIndex"},
        {"project_report_comparable_remove", R"({"projectUuid":"p","reportUuid":"r","itemIndex":1.5})", "itemIndex"},
        {"project_run", R"({"projectUuid":null})", "projectUuid"},
        {"projects_get", R"({"uuid":7})", "uuid"},
        {"project_run", R"({"sku":"s"})", "projectUuid",
         "invalid args `projectUuid` for command `project_run`: command project_run missing required key projectUuid"},
        {"note_create", R"({"source":"chat"})", "projectUuid",
         "invalid args `projectUuid` for command `note_create`: command note_create missing required key projectUuid"},
        {"watchlist_add", R"({})", "item",
         "invalid args `item` for command `watchlist_add`: command watchlist_add missing required key item"},
        {"briefs_mark_read", R"({"category":"tech"})", "title",
         "invalid args `title` for command `briefs_mark_read`: command briefs_mark_read missing required key title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::string(c.args));
        IpcAnswer answer = call(c.command, c.args);
        ASSERT_FALSE(answer.ok);
        const std::string text = Json::parse(answer.json).get<std::string>();
        if (!c.whole_text.empty()) {
            EXPECT_EQ(text, c.whole_text);
        } else {
            const std::string prefix = "invalid args `" + std::string(c.key) + "` for command `" +
                                       std::string(c.command) + "`: ";
            EXPECT_TRUE(text.starts_with(prefix)) << text;
        }
        EXPECT_TRUE(recorder_.take().empty());
    }
}

TEST(ServiceBlankText, white_space_is_the_unicode_set) {
    const std::vector<std::pair<std::string_view, bool>> cases = {
        {"", true},
        {" \t\n\r\v\f", true},
        {"\u3000", true},                  // ideographic space
        {"\u00a0\u2007\u202f\u205f", true},
        {"\u0085\u1680\u2028\u2029", true},
        {"\u200b", false},                 // zero-width space is not white space
        {" a ", false},
        {"\xe3\x80", false},               // a cut sequence is text, not space
        {"\xff", false},
    };
    for (const auto& [text, blank] : cases) EXPECT_EQ(is_blank_text(text), blank) << compact(Json(std::string(text)));
}

TEST(ServiceReplyWriter, writes_what_the_library_writes) {
    const std::vector<std::string_view> cases = {
        R"(null)", R"(true)", R"(false)", R"(0)", R"(-9223372036854775808)", R"(18446744073709551615)",
        R"(1.5)", R"(-0.0)", R"(1e300)", R"(2.2250738585072014e-308)", R"("")", R"([])", R"({})",
        R"({"z":{"b":[1,{"y":null,"a":"x"}],"a":[]},"":0,"A":1,"a":2})",
        R"("quote \" backslash \\ slash / tab \t line \n cr \r bs \b ff \f")",
        R"("\u0000 \u0001 \u001f \u007f \u0080")",
        R"("é € 𝄞 ﻿ \u2028")",
        R"({"\n key with \"escapes\"":"v"})",
    };
    for (std::string_view text : cases) {
        const Json value = Json::parse(text);
        EXPECT_EQ(write_reply(value), compact(value)) << text;
    }
    // Text built in code may hold bytes that are not UTF-8: those are replaced as the library does.
    for (std::string bad : {std::string("a\xff" "b"), std::string("\xe2\x82"), std::string("\xc0\x80"),
                            std::string("\xed\xa0\x80")}) {
        const Json value = Json{{"k", bad}};
        EXPECT_EQ(write_reply(value), compact(value));
    }
}

TEST(ServiceReplyWriter, rewrites_a_text_as_the_tree_of_the_json_reader_is_written) {
    const std::string deep_empty = std::string(512, '[') + std::string(512, ']');
    const std::vector<std::string> cases = {
        R"( {"z":1,"a":[true,null,"x"],"m":{}} )", R"({"a":1,"a":2})", R"({"b":{"a":1,"a":[]},"b":0})",
        R"({"é":1,"z":2,"Z":3,"":4,"a\u0000":5,"a":6})", "[-5,18446744073709551615,-9223372036854775808,2.5,1e2,-0,-0.0]",
        "123456789012345678901234567890", R"({"n":[1,123456789012345678901234567890]})",
        R"("\u00e9\n\"\\\ud83d\ude00\u001f\u007f")", R"({"\n key":"v","k\"":"\t"})",
        testing::nested_json(max_json_depth), testing::nested_json(max_json_depth + 1), deep_empty,
        "[" + deep_empty + "]",
        // A value that a later one replaces is still held to the nesting limit.
        std::string(511, '[') + R"({"a":[],"a":1})" + std::string(511, ']'),
        R"({"a":)" + std::string(511, '[') + std::string(511, ']') + R"(,"a":1})",
        "", "{} x", "\"\xFF\"", "{'a':1}", "\xEF\xBB\xBF{\"b\":1,\"a\":2}", std::string("\xEF\xBB\xBF") + "123456789012345678901234567890",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        const std::optional<Json> tree = parse_json(text);
        const std::optional<std::string> reply = rewrite_reply(text);
        ASSERT_EQ(reply.has_value(), tree.has_value());
        if (tree) {
            EXPECT_EQ(*reply, write_reply(*tree));
        }
    }
    Json big = Json::array();
    for (int i = 0; i < 5'000; ++i)
        big.push_back({{"name", "Company " + std::to_string(i)}, {"score", i * 0.25}, {"text", std::string(100, static_cast<char>('a' + i % 26))}});
    EXPECT_EQ(rewrite_reply(big.dump()), write_reply(big));
    EXPECT_EQ(rewrite_reply("\xEF\xBB\xBF{\"b\":1,\"a\":2}"), R"({"a":2,"b":1})") << "a leading byte order mark is skipped";
}

}  // namespace
}  // namespace vaxel
