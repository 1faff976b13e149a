// The service request helpers against the stand-in: what is sent, and how each
// answer becomes a value or an error text.
#include <gtest/gtest.h>

#include "api/request.hpp"
#include "api/service_reply.hpp"
#include "auth/auth_state.hpp"
#include "auth_fake_app.hpp"
#include "build_settings.hpp"
#include "core/json_read.hpp"
#include "nested_json.hpp"
#include "net/build_service_settings.hpp"
#include "one_shot_tls_server.hpp"
#include "standin/standin.hpp"

namespace vaxel {
namespace {

using namespace std::chrono_literals;
using testing::FakeApp;

// Gives each test a running local server and an app that points at it and is already signed in.
class RequestHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start().has_value());
        ASSERT_TRUE(testing::answers(server.base_url(), build_service_settings().extra_ca_pem));
        // Tests count and index the recorded requests, so whatever the readiness probe left must
        // go first.
        server.clear_requests();
        app = std::make_unique<FakeApp>(testing::standin_settings(server.base_url()));
        // Without stored tokens the helpers answer "not signed in" and send nothing.
        app->auth_state().tokens.value = StoredTokens{"tok-123", "r", 1'700'000'000 + 3600};
    }

    standin::Server server;
    std::unique_ptr<FakeApp> app;
};

TEST_F(RequestHelpersTest, answers_become_values_or_error_texts) {
    struct Case {
        const char* name;
        const char* method;
        int status;
        std::string content_type;
        std::string body;
        // The alternative held decides which branch of the loop runs. Error literals in the table
        // are wrapped in std::string because a bare one could also convert to Json.
        std::variant<Json, std::string> expected;  // a value, or the error text
    };
    // One text covers an empty body, HTML, trailing garbage and nesting that is too deep.
    const std::string parse_failed = "response parse failed: error decoding response body";
    // Apart from 204, the body is parsed before the status counts: an HTML 502 is a parse failure,
    // while a JSON 404 gives the path, the status with its phrase and the body written again with
    // sorted keys. A body nested exactly max_json_depth levels is accepted and one level more is
    // refused.
    const std::vector<Case> cases = {
        {"POST 204 is null, body unread", "POST", 204, "application/json", "", Json(nullptr)},
        {"GET 204 is null, body unread", "GET", 204, "application/json", "", Json(nullptr)},
        {"POST 200 with an empty body", "POST", 200, "application/json", "", parse_failed},
        {"GET 200 with an empty body", "GET", 200, "application/json", "", parse_failed},
        {"HTML 502", "GET", 502, "text/html", "<html><body>Bad gateway</body></html>", parse_failed},
        {"JSON 404, keys sorted", "GET", 404, "application/json", R"({"message":"no such thing","code":"nf"})",
         std::string(R"(/v1/thing returned 404 Not Found: {"code":"nf","message":"no such thing"})")},
        {"599 has no phrase", "POST", 599, "application/json", R"({"x":1})",
         std::string(R"(/v1/thing returned 599 <unknown status code>: {"x":1})")},
        {"a JSON string keeps its quotes", "POST", 422, "application/json", R"("too long")",
         std::string(R"(/v1/thing returned 422 Unprocessable Entity: "too long")")},
        {"200 value, whitespace around", "GET", 200, "application/json", " {\"z\":1,\"a\":[true,null]} \n",
         Json::parse(R"({"a":[true,null],"z":1})")},
        {"201 value", "POST", 201, "application/json", "[1,2]", Json::parse("[1,2]")},
        {"trailing garbage", "GET", 200, "application/json", "{} x", parse_failed},
        {"nested past the limit", "POST", 200, "application/json", testing::nested_json(max_json_depth + 1), parse_failed},
        {"nested 75,000 levels in an error answer", "GET", 500, "application/json", testing::nested_json(75'000),
         parse_failed},
        {"nested to the limit", "GET", 200, "application/json", testing::nested_json(max_json_depth),
         Json::parse(testing::nested_json(max_json_depth))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2 covers the two requests of each case, one through the Json helper and one through
        // the reply helper.
        server.script(c.method, "/v1/thing", {.status = c.status, .content_type = c.content_type, .body = c.body}, 2);
        const bool post = std::string(c.method) == "POST";
        Result<Json> result = post ? api_post(*app, "/v1/thing", Json::object()) : api_get(*app, "/v1/thing", {});
        // The helpers of the plain service commands answer the same, as the page's reply text.
        Result<std::string> reply = post ? api_post_reply(*app, "/v1/thing", Json::object(), 60s)
                                         : api_get_reply(*app, "/v1/thing", {});
        if (const Json* value = std::get_if<Json>(&c.expected)) {
            ASSERT_TRUE(result.has_value()) << result.error();
            EXPECT_EQ(*result, *value);
            ASSERT_TRUE(reply.has_value()) << reply.error();
            // The reply is the value written afresh, so the service's own spacing and key order do
            // not reach the page.
            EXPECT_EQ(*reply, write_reply(*value));
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), std::get<std::string>(c.expected));
            ASSERT_FALSE(reply.has_value());
            EXPECT_EQ(reply.error(), std::get<std::string>(c.expected));
        }
    }
}

TEST_F(RequestHelpersTest, requests_carry_the_token_a_sorted_body_and_the_encoded_query) {
    server.script("POST", "/v1/projects/create", {.body = "{}"});
    // The keys go in as projectUuid, cuid and must leave in sorted order, cuid first.
    Json body = Json::parse(R"({"projectUuid":"p","cuid":"c"})");
    ASSERT_TRUE(api_post(*app, "/v1/projects/create", std::move(body)).has_value());
    // Scripted twice because the same path is fetched without and then with a query.
    server.script("GET", "/v1/list", {.body = "{}"}, 2);
    ASSERT_TRUE(api_get(*app, "/v1/list", {}).has_value());
    ASSERT_TRUE(api_get(*app, "/v1/list", {{"q", "a b&c/é"}, {"limit", "5"}}).has_value());

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, R"({"cuid":"c","projectUuid":"p"})");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("User-Agent"), "");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].raw_path, "/v1/list");
    EXPECT_EQ(requests[1].query, "");
    // A GET has no body, so it names no content type either.
    EXPECT_EQ(requests[1].header("Content-Type"), "");
    EXPECT_EQ(requests[1].body, "");
    // Query values are form-encoded: a space becomes +, & becomes %26, / becomes %2F, and é
    // becomes its two UTF-8 bytes. The pairs keep the order given, q before limit, unlike the
    // body's keys.
    EXPECT_EQ(requests[2].query, "q=a+b%26c%2F%C3%A9&limit=5");
}

TEST_F(RequestHelpersTest, time_outs_before_and_after_the_head) {
    // The answer is held back for 2.5 s against a limit of 1 s, so not even the head arrives and
    // the error is about sending.
    server.script("POST", "/v1/slow", {.body = "{}", .delay = 2500ms});
    auto result = api_post_with_timeout(*app, "/v1/slow", Json::object(), 1s);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "request failed: error sending request for url (" + server.base_url() +
                                  "/v1/slow): operation timed out");

    // Here the head and the start of the body arrive at once, then the stream stalls for 3 s. The
    // limit covers reading the body too, but with the head received the failure is reported as a
    // parse error.
    server.script_stream("POST", "/v1/stall",
                         {.content_type = "application/json",
                          .chunks = {{.bytes = "{\"a\":"}},
                          .then = standin::ScriptedStream::Then::stall,
                          .stall_for = 3000ms});
    result = api_post_with_timeout(*app, "/v1/stall", Json::object(), 1s);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "response parse failed: error decoding response body");
}

TEST(RequestHelpersCut, an_answer_without_a_length_cut_without_the_close_down) {
    // HTTP/1.1 without a length: only the TLS close-down shows that all of the body arrived.
    struct Case {
        const char* name;
        std::string status_line;
        std::string expected;
    };
    // The bytes sent are complete JSON in both cases. An error answer may still use them, since
    // they only fill in the message, but a success must not pass on a value that could have been
    // cut short.
    const std::vector<Case> cases = {
        {"an error answer keeps its status and what arrived", "502 Bad Gateway",
         R"(/v1/thing returned 502 Bad Gateway: {"error":"upstream"})"},
        {"a success may be incomplete", "200 OK", "response parse failed: error decoding response body"},
    };
    for (const auto& c : cases) {
        for (const bool reply : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reply ? " (reply text)" : ""));
            // Made anew on each pass because it serves a single connection.
            testing::OneShotTlsServer server("HTTP/1.1 " + c.status_line +
                                                 "\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                                                 R"({"error":"upstream"})",
                                             false);
            FakeApp app(testing::standin_settings(server.base_url()));
            app.auth_state().tokens.value = StoredTokens{"tok-123", "r", 1'700'000'000 + 3600};
            // Generic because the two helpers return different Result types. A success becomes a
            // fixed text, so an unexpected value fails the comparison without error() being read
            // on it.
            auto error_of = [](const auto& result) { return result ? std::string("(a value)") : result.error(); };
            EXPECT_EQ(reply ? error_of(api_get_reply(app, "/v1/thing", {})) : error_of(api_get(app, "/v1/thing", {})),
                      c.expected);
        }
    }
}

TEST_F(RequestHelpersTest, nothing_is_sent_without_tokens) {
    app->auth_state().tokens.value.reset();
    EXPECT_EQ(api_post(*app, "/v1/thing", Json::object()).error(), "not signed in");
    EXPECT_EQ(api_get(*app, "/v1/thing", {}).error(), "not signed in");
    // The refusal has to come before any traffic, not from the server's answer.
    EXPECT_TRUE(server.requests().empty());
}

TEST(EncodePathSegment, keeps_an_id_inside_its_segment) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc-DEF_1.2~", "abc-DEF_1.2~"},
        {"a/b", "a%2Fb"},
        {"a?b#c", "a%3Fb%23c"},
        {"100% sure", "100%25%20sure"},
        {"é", "%C3%A9"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"a..b", "a..b"},
        {"", ""},
    };
    for (const auto& [id, encoded] : cases) EXPECT_EQ(encode_path_segment(id), encoded) << id;
}

}  // namespace
}  // namespace vaxel
