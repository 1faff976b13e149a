// The account commands: the profile (from userinfo, cached) and the session.
#include <gtest/gtest.h>

#include "auth/account.hpp"
#include "auth/auth_state.hpp"
#include "auth/commands.hpp"
#include "auth/sign_in.hpp"
#include "auth_fake_app.hpp"
#include "build_settings.hpp"
#include "core/command.hpp"
#include "net/build_service_settings.hpp"
#include "standin/standin.hpp"

namespace vaxel {
namespace {

using testing::FakeApp;

TEST(ProfileFromUserinfo, counts_only_non_blank_strings) {
    struct Case {
        const char* name;
        std::string answer;
        std::string profile;  // serialised
    };
    const std::vector<Case> cases = {
        {"name blank, given and family joined", R"({"name":"  ","given_name":" Alpha ","family_name":"Beta"})",
         R"({"name":"Alpha Beta","email":null,"avatarUrl":null})"},
        {"name wins, trimmed", R"({"name":"\u00a0 Full Name\n","given_name":"G","family_name":"F"})",
         R"({"name":"Full Name","email":null,"avatarUrl":null})"},
        {"only family", R"({"given_name":"\u3000","family_name":"Beta"})",
         R"({"name":"Beta","email":null,"avatarUrl":null})"},
        {"given null, family absent", R"({"given_name":null})", R"({"name":null,"email":null,"avatarUrl":null})"},
        {"email and picture trimmed", R"({"email":" a@b.c ","picture":"\thttps://img/x.png\u2003"})",
         R"({"name":null,"email":"a@b.c","avatarUrl":"https://img/x.png"})"},
        {"picture empty or a number", R"({"picture":"","email":5})", R"({"name":null,"email":null,"avatarUrl":null})"},
        {"an array", R"([{"name":"x"}])", R"({"name":null,"email":null,"avatarUrl":null})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the serialised text fixes the order of the keys and shows that absent values
        // are written as null, not left out.
        EXPECT_EQ(compact(serialize_user_profile(profile_from_userinfo(Json::parse(c.answer)))), c.profile);
    }
}

TEST(SessionFromAnswer, takes_fields_only_of_their_type) {
    struct Case {
        std::string answer;
        std::string info;
    };
    // Nothing is converted: the string "true" and the number 1 both give false for `canRead`.
    // Unlike the profile's fields, strings are neither trimmed nor dropped when empty, so "" and "
    // w " pass through. `raw` keeps the whole answer with its keys sorted, and of a repeated key
    // the last value stays.
    const std::vector<Case> cases = {
        {R"({"canRead":"true","canWrite":true,"orgUuid":"","workspaceUuid":" w ","zeta":1,"alpha":{"b":1,"a":2}})",
         R"({"orgUuid":"","workspaceUuid":" w ","scopeKind":null,"canRead":false,"canWrite":true,)"
         R"("raw":{"alpha":{"a":2,"b":1},"canRead":"true","canWrite":true,"orgUuid":"","workspaceUuid":" w ","zeta":1}})"},
        {R"({"scopeKind":"org","canRead":1,"canWrite":null,"orgUuid":7})",
         R"({"orgUuid":null,"workspaceUuid":null,"scopeKind":"org","canRead":false,"canWrite":false,)"
         R"("raw":{"canRead":1,"canWrite":null,"orgUuid":7,"scopeKind":"org"}})"},
        {R"([1,"x"])",
         R"({"orgUuid":null,"workspaceUuid":null,"scopeKind":null,"canRead":false,"canWrite":false,"raw":[1,"x"]})"},
        {R"({"k":1,"k":2})",
         R"({"orgUuid":null,"workspaceUuid":null,"scopeKind":null,"canRead":false,"canWrite":false,"raw":{"k":2}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(compact(serialize_session_info(session_from_answer(Json::parse(c.answer)))), c.info);
    }
}

// Starts each test signed in with a token good for an hour, so the commands reach their own
// endpoints without a refresh first. The tokens are set in memory only.
class AccountCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start().has_value());
        ASSERT_TRUE(testing::answers(server.base_url(), build_service_settings().extra_ca_pem));
        server.clear_requests();
        app = std::make_unique<FakeApp>(testing::standin_settings(server.base_url()));
        auto tokens = server.issue_tokens(3600);
        app->auth_state().tokens.value = StoredTokens{tokens.access, tokens.refresh, 1'700'000'000 + 3600};
    }

    // Finds the row by name and calls its body on the test's own thread, whatever its mode, so
    // `Task` commands have finished when this returns. An unknown name gives an error and not a
    // crash.
    Result<std::string> run(std::string_view name) {
        for (const auto& row : account_commands()) {
            if (row.name == name) return row.body(*app, Args{});
        }
        return fail("no such command");
    }

    std::size_t userinfo_requests() {
        std::size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& r : server.requests()) n += r.path == "/oauth/userinfo";
        return n;
    }

    standin::Server server;
    std::unique_ptr<FakeApp> app;
};

TEST_F(AccountCommandsTest, the_table_holds_the_seven_commands_in_their_modes) {
    std::vector<std::pair<std::string, Mode>> rows;
    for (const auto& row : account_commands()) {
        EXPECT_TRUE(row.args.empty()) << row.name;
        rows.emplace_back(std::string(row.name), row.mode);
    }
    const std::vector<std::pair<std::string, Mode>> expected = {
        {"start_sign_in", Mode::Sync}, {"auth_status", Mode::Sync},  {"sign_out", Mode::Sync},
        {"open_sign_up", Mode::Sync},  {"open_help", Mode::Sync},    {"user_profile", Mode::Task},
        {"whoami", Mode::Task},
    };
    // Compares the rows in order, so moving a command in the table fails here just as changing its
    // mode does.
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(run("auth_status").value(), R"({"signedIn":true,"expiresAt":1700003600})");
}

TEST_F(AccountCommandsTest, profile_is_fetched_once_and_served_from_the_cache_until_sign_out) {
    auto first = run("user_profile");
    ASSERT_TRUE(first.has_value()) << first.error();
    auto profile = Json::parse(*first);
    EXPECT_TRUE(profile["email"].is_string());
    // Checked on the text, because parsing into `Json` doesn't keep the order in which the keys
    // were written.
    EXPECT_TRUE(first->starts_with(R"({"name":)"));
    EXPECT_EQ(userinfo_requests(), 1u);
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer " + app->auth_state().tokens.value->access_token);

    // The session expires: the cached profile is still served, without a token.
    app->auth_state().tokens.value.reset();
    EXPECT_EQ(run("user_profile").value(), *first);
    EXPECT_EQ(userinfo_requests(), 1u);

    // The tokens are already gone from memory at this point, and the cache alone was still
    // answering. The error that follows therefore shows that signing out drops the cached profile
    // too.
    sign_out(*app);
    EXPECT_EQ(run("user_profile").error(), "not signed in");
}

TEST_F(AccountCommandsTest, profile_failures_name_their_stage) {
    struct Case {
        const char* name;
        standin::ScriptedResponse answer;
        std::string expected;  // reply or error
        bool ok;
    };
    // The order matters: the one success comes last, because a cached profile would answer any
    // later case before its scripted response was asked for. The failures before it leave nothing
    // in the cache. In the 401 case the body is shown with its keys sorted, so "a" comes before
    // "error".
    const std::vector<Case> cases = {
        {"401 JSON", {.status = 401, .body = R"({"error":"invalid_token","a":1})"},
         R"(userinfo endpoint returned 401 Unauthorized: {"a":1,"error":"invalid_token"})", false},
        {"502 HTML", {.status = 502, .content_type = "text/html", .body = "<html></html>"},
         "profile response parse failed: error decoding response body", false},
        {"an array is a profile of nulls", {.body = "[1]"}, R"({"name":null,"email":null,"avatarUrl":null})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("GET", "/oauth/userinfo", c.answer);
        auto reply = run("user_profile");
        // Fatal on a mismatch, since the next line reads either the value or the error according
        // to `c.ok`.
        ASSERT_EQ(reply.has_value(), c.ok);
        EXPECT_EQ(c.ok ? *reply : reply.error(), c.expected);
    }
    // The empty profile was cached too.
    const std::size_t before = userinfo_requests();
    // A profile made only of nulls still counts as fetched, so an empty answer doesn't lead to a
    // new request each time.
    EXPECT_EQ(run("user_profile").value(), R"({"name":null,"email":null,"avatarUrl":null})");
    EXPECT_EQ(userinfo_requests(), before);
}

TEST_F(AccountCommandsTest, whoami_relays_the_session_answer) {
    auto reply = run("whoami");
    ASSERT_TRUE(reply.has_value()) << reply.error();
    // Parsed as `OrderedJson` so that the keys come back in the order they were written, which the
    // comparison below relies on.
    auto info = OrderedJson::parse(*reply);
    std::vector<std::string> keys;
    for (auto& [key, value] : info.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"orgUuid", "workspaceUuid", "scopeKind", "canRead", "canWrite", "raw"}));
    EXPECT_TRUE(info["raw"].is_object());

    // Unlike the profile, the session answer isn't cached: after the success above, each further
    // `run` asks the server again and meets the newly scripted response.
    server.script("GET", "/v1/session", {.status = 403, .body = R"({"b":2,"a":1})"});
    EXPECT_EQ(run("whoami").error(), R"(session endpoint returned 403 Forbidden: {"a":1,"b":2})");
    // A success status with a body that isn't JSON fails at the parse stage, while the 403 above
    // is reported by its status and body.
    server.script("GET", "/v1/session", {.status = 200, .content_type = "text/plain", .body = "ok"});
    EXPECT_EQ(run("whoami").error(), "session response parse failed: error decoding response body");

    // Read while the server is still up, for use in the expected text after it has stopped.
    const std::string base = server.base_url();
    server.stop();
    auto down = run("whoami");
    ASSERT_FALSE(down.has_value());
    // Only the stage and the address are fixed here; what follows the last colon is left open.
    EXPECT_TRUE(down.error().starts_with("session request failed: error sending request for url (" + base +
                                         "/v1/session): "))
        << down.error();
}

}  // namespace
}  // namespace vaxel
