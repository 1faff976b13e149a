// The streamed commands against the local stand-in: requests as sent, events
// as relayed while the stream runs, and every failure text.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "api/commands.hpp"
#include "api/event_stream_request.hpp"
#include "api/stream_commands.hpp"
#include "auth/auth_state.hpp"
#include "build_settings.hpp"
#include "core/args.hpp"
#include "core/command.hpp"
#include "net/http_client.hpp"
#include "platform/clock.hpp"
#include "standin/standin.hpp"
#include "support/headless_app.hpp"
#include "stream_command_call.hpp"

namespace vaxel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An event as the application emitted it. The time is taken inside the emit callback, which lets a
// test show that an event came before the command returned.
struct Event {
    std::string name;
    Json payload;
    Clock::time_point at;
};

// Each test gets its own server, application and event list. server_ is declared before app_ and
// so is destroyed after it, which keeps the server there for as long as the application exists.
class StreamCommands : public ::testing::Test {
protected:
    // The order matters: the base URL is read after the server has started, the application is
    // built from the finished settings, and the request record is cleared last so that a test sees
    // no traffic but its own.
    void SetUp() override {
        ASSERT_TRUE(server_.start());
        ServiceSettings settings;
        settings.api_base = server_.base_url();
        settings.identity_base = server_.base_url();
        // The test root certificate goes to the application here and to the probe below, as both
        // connect to the same server. read_file gives an empty string when the file cannot be
        // opened, so a wrong directory shows up as a failed probe or call and not here.
        settings.extra_ca_pem = read_file(std::string(VAXEL_TEST_CA_DIR) + "/ca.pem");
        app_ = std::make_unique<HeadlessApp>(settings, HeadlessApp::default_platform(),
                                             [this](std::string_view name, const Json& payload) {
                                                 // Takes the same lock as events(), so an event may
                                                 // be emitted from another thread while the test
                                                 // reads the list.
                                                 std::lock_guard lock(mutex_);
                                                 events_.push_back({std::string(name), payload, Clock::now()});
                                             });
        auto tokens = server_.issue_tokens(3600);
        auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // Puts the tokens straight into the state, so the tests need no sign-in. The last field is
        // the current Unix time in seconds plus the 3600 that the tokens were issued for.
        app_->auth_state().tokens.value =
            StoredTokens{tokens.access, tokens.refresh, static_cast<std::uint64_t>(now + 3600)};
        // Stopping a server that never began listening can hang its thread:
        // one answered request proves it listens.
        net::HttpRequest probe;
        probe.url = server_.base_url() + "/v1/session";
        probe.extra_root_pem = settings.extra_ca_pem;
        ASSERT_TRUE(net::http_send(probe));
        // Removes the probe from the record. Without this, the test that expects no request at all
        // would find one.
        server_.clear_requests();
    }

    // Runs a command by its name with its normal settings. Tests that need a shorter time-out call
    // run_event_stream themselves with changed parameters.
    Result<Json> call(std::string_view name, const Json& args) { return call_stream_command(*app_, name, args); }

    // Returns a copy taken under the lock. The list is not cleared between calls in one test, so
    // events of an earlier command are still in it.
    std::vector<Event> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

    // Port 0 asks the system for a free port, so test runs side by side do not compete for a fixed
    // one.
    standin::Server server_{standin::Server::Options{.port = 0, .fast = true}};
    std::unique_ptr<HeadlessApp> app_;
    std::mutex mutex_;
    std::vector<Event> events_;
};

standin::StreamChunk chunk(std::string bytes, std::chrono::milliseconds delay = 0ms) {
    return {std::move(bytes), delay};
}

TEST_F(StreamCommands, chat_sends_its_request_and_relays_the_answer_as_it_is_written) {
    auto reply = call("project_chat", {{"projectUuid", "p-1"}, {"message", "How did revenue develop?"}});
    ASSERT_TRUE(reply) << reply.error();

    auto sent = server_.requests().back();
    EXPECT_EQ(sent.path, "/v1/projects/chat");
    // rfind with position 0 can match at the very start only, so this is a prefix test; the token
    // itself is not compared.
    EXPECT_EQ(sent.header("Authorization").rfind("Bearer ", 0), 0u);
    EXPECT_EQ(sent.header("accept"), "text/event-stream");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // The keys come in alphabetical order, and "stream" is added by the command since the
    // arguments do not hold it.
    EXPECT_EQ(sent.body, R"({"message":"How did revenue develop?","projectUuid":"p-1","stream":true})");

    auto got = events();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().name, "project:chat-retrieval");
    EXPECT_EQ(got.front().payload["passages"], 3);
    // The delta texts are joined in the order they arrived and have to equal the content of the
    // final turn, so a lost, doubled or swapped delta would show.
    std::string text;
    int citations = 0;
    for (const auto& e : got) {
        if (e.name == "project:chat-delta") text += e.payload["text"].get<std::string>();
        if (e.name == "project:chat-citation") ++citations;
    }
    EXPECT_EQ(citations, 2);
    // Guards against an answer that comes in one piece: with two citations among them, more than
    // 20 events mean that the text was split up.
    EXPECT_GT(got.size(), 20u);
    EXPECT_EQ(Json(text), (*reply)["turn"]["content"]);
    EXPECT_EQ((*reply)["turn"]["role"], "assistant");
    // The sources it cites are pages the stand-in serves, so a click has somewhere to go.
    EXPECT_NE(text.find("](" + server_.base_url() + "/pages/annual-report-2023)"), std::string::npos);
    EXPECT_NE(text.find("](" + server_.base_url() + "/pages/registry-extract)"), std::string::npos);
}

// Two delays of 400 ms lie between the first delta and the end of the stream. If events were held
// back until the end, they would carry nearly the same time as the answer.
TEST_F(StreamCommands, events_reach_the_page_while_the_stream_is_still_open) {
    server_.script_stream("POST", "/v1/projects/chat",
                          {.chunks = {chunk("event: delta\ndata: {\"text\":\"first\"}\n\n"),
                                      chunk("event: delta\ndata: {\"text\":\"second\"}\n\n", 400ms),
                                      chunk("event: done\ndata: {\"turn\":{}}\n\n", 400ms)}});
    auto reply = call("project_chat", {{"projectUuid", "p-1"}, {"message", "q"}});
    auto answered = Clock::now();
    ASSERT_TRUE(reply) << reply.error();
    auto got = events();
    // The done frame becomes the reply and not an event, so three frames give two events.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload["text"], "first");
    EXPECT_EQ(got[1].payload["text"], "second");
    // The delays add up to 800 ms after the first event and 400 ms after the second; both bounds
    // leave 100 ms for timing differences.
    EXPECT_GE(answered - got[0].at, 700ms);
    EXPECT_GE(answered - got[1].at, 300ms);
}

// Of the five scripted frames, the two activity frames become events and done becomes the reply.
// The error and other frames change nothing, and the spaces around the first payload are trimmed.
TEST_F(StreamCommands, resolve_sends_every_key_and_relays_activity_only) {
    server_.script_stream(
        "POST", "/v1/entities/resolve",
        {.chunks = {chunk("event: activity\ndata:   {\"detail\":\"one\"}  \n\n"),
                    chunk("event: error\ndata: {\"message\":\"ignored\"}\n\nevent: other\ndata: {}\n\n"),
                    chunk("event: activity\ndata: {\"detail\":\"two\"}\n\nevent: done\ndata: {\"status\":\"resolved\"}\n\n")}});
    auto reply = call("resolve_entity", {{"input", "Acme"}, {"domain", "acme.example"}, {"answer", nullptr}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, Json({{"status", "resolved"}}));
    // selectedUuid and state were not passed, yet they are sent as null, just like the answer
    // given as null. Leaving a key out of the call therefore does not leave it out of the body.
    EXPECT_EQ(server_.requests().back().body,
              R"({"answer":null,"domain":"acme.example","input":"Acme","selectedUuid":null,"state":null,"stream":true})");
    auto got = events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "entity:resolve-activity");
    EXPECT_EQ(got[0].payload, Json({{"detail", "one"}}));
    EXPECT_EQ(got[1].payload, Json({{"detail", "two"}}));
}

TEST_F(StreamCommands, built_in_lookup_fields_carry_their_source_and_one_company_is_partly_unverified) {
    auto plain = call("resolve_entity", {{"input", "Globex"}, {"domain", "globex.example"}});
    ASSERT_TRUE(plain) << plain.error();
    const Json& fields = (*plain)["candidate"]["fields"];
    // The comparison is for the whole object, so note and warn have to be present as null and may
    // not simply be missing.
    EXPECT_EQ(fields["listingStatus"], Json({{"value", "public"}, {"source", "registry"}, {"note", nullptr}, {"warn", nullptr}}));
    EXPECT_EQ((*plain)["candidate"]["registryBacked"], true);

    auto partly = call("resolve_entity", {{"input", "Nordvik Offshore"}, {"domain", "nordvik.example"}});
    ASSERT_TRUE(partly) << partly.error();
    const Json& candidate = (*partly)["candidate"];
    EXPECT_EQ(candidate["registryBacked"], false);
    EXPECT_EQ(candidate["warnings"].size(), 1u);
    EXPECT_EQ(candidate["unresolved"].size(), 1u);
    EXPECT_EQ(candidate["secondaryListings"].size(), 1u);
    EXPECT_TRUE(candidate["fields"]["legalEntityName"]["warn"].is_string());
    // A value that was not found is still a complete field: the value is null and the source is
    // the string "none".
    EXPECT_EQ(candidate["fields"]["listingCountry"], Json({{"value", nullptr}, {"source", "none"}, {"note", nullptr}, {"warn", nullptr}}));
}

TEST_F(StreamCommands, built_in_lookup_and_document_streams_answer_with_their_events) {
    auto resolved = call("resolve_entity", {{"input", "Globex"}, {"domain", "globex.example"}});
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ((*resolved)["status"], "resolved");
    auto steps = events();
    // The lookup emits one activity event for each entry of the trace in its reply. The count is
    // taken before the second command adds its own events.
    EXPECT_EQ(steps.size(), (*resolved)["trace"].size());

    auto written = call("artifact_generate", {{"projectUuid", "p-1"}, {"cuid", "art_7"}});
    ASSERT_TRUE(written) << written.error();
    std::vector<std::string> names;
    for (const auto& e : events()) {
        // The events of the lookup above are still in the list, so they are passed over by name.
        if (e.name != "artifact:progress") continue;
        EXPECT_EQ(e.payload["artifactCuid"], "art_7");
        names.push_back(e.payload["event"]);
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "section");
    // The last event is the end of a section, which shows that the closing done frame is not
    // passed on as progress.
    EXPECT_EQ(names.back(), "section-done");
}

// One refused answer: the command to call, the path to script for it, the answer itself and the
// full error text expected.
struct StatusCase {
    const char* command;
    const char* path;
    int status;
    const char* content_type;
    const char* body;
    const char* error;
};

TEST_F(StreamCommands, status_errors_follow_each_commands_form) {
    const Json chat_args = {{"projectUuid", "p"}, {"message", "m"}};
    const Json resolve_args = {{"input", "x"}};
    const Json artifact_args = {{"projectUuid", "p"}, {"cuid", "c"}};
    const char* html = "<html><body>Bad gateway</body></html>";
    // Chat and artifact show error.message when it is a string and otherwise path and status, so a
    // null message or an HTML page does not reach the user. Resolve quotes the body as it came,
    // JSON or HTML, and ends in a colon and a space when there is none.
    const std::vector<StatusCase> cases = {
        {"project_chat", "/v1/projects/chat", 400, "application/json", R"({"error":{"message":"Too long"}})", "Too long"},
        {"project_chat", "/v1/projects/chat", 404, "application/json", R"({"error":"not_found","message":"x"})",
         "/v1/projects/chat returned 404 Not Found"},
        {"project_chat", "/v1/projects/chat", 502, "text/html", html, "/v1/projects/chat returned 502 Bad Gateway"},
        {"artifact_generate", "/v1/artifacts/generate", 402, "application/json",
         R"({"error":{"message":"Out of agents"}})", "Out of agents"},
        {"artifact_generate", "/v1/artifacts/generate", 409, "application/json", R"({"error":{"message":null}})",
         "/v1/artifacts/generate returned 409 Conflict"},
        {"artifact_generate", "/v1/artifacts/generate", 500, "text/html", html,
         "/v1/artifacts/generate returned 500 Internal Server Error"},
        {"resolve_entity", "/v1/entities/resolve", 400, "application/json", R"({"error":{"message":"Too short"}})",
         R"(/v1/entities/resolve returned 400 Bad Request: {"error":{"message":"Too short"}})"},
        {"resolve_entity", "/v1/entities/resolve", 500, "text/html", html,
         "/v1/entities/resolve returned 500 Internal Server Error: <html><body>Bad gateway</body></html>"},
        {"resolve_entity", "/v1/entities/resolve", 502, "text/plain", "", "/v1/entities/resolve returned 502 Bad Gateway: "},
    };
    for (const auto& c : cases) {
        server_.script("POST", c.path, {.status = c.status, .content_type = c.content_type, .body = c.body});
        // The command is a C string, so it is wrapped in string_view to compare the text and not
        // the pointer. A command that is neither chat nor resolve gets the artifact arguments.
        const Json& args = std::string_view(c.command) == "project_chat"     ? chat_args
                           : std::string_view(c.command) == "resolve_entity" ? resolve_args
                                                                             : artifact_args;
        auto reply = call(c.command, args);
        ASSERT_FALSE(reply) << c.command << " " << c.status;
        EXPECT_EQ(reply.error(), c.error) << c.command << " " << c.status;
    }
    // Checked once after the loop, as it covers the cases together: a refused answer must not be
    // read as a stream of frames.
    EXPECT_TRUE(events().empty());
}

// With an error status the broken connection is not the reported failure. The status stays the
// error, and the part of the body that arrived is quoted, down to its trailing space.
TEST_F(StreamCommands, an_error_answer_that_breaks_off_keeps_what_arrived) {
    server_.script_stream("POST", "/v1/entities/resolve",
                          {.status = 502, .content_type = "text/plain", .chunks = {chunk("upstream ")},
                           .then = standin::ScriptedStream::Then::cut});
    auto reply = call("resolve_entity", {{"input", "x"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "/v1/entities/resolve returned 502 Bad Gateway: upstream ");
}

TEST_F(StreamCommands, built_in_status_controls_reach_the_page_as_texts) {
    auto busy = call("project_chat", {{"projectUuid", "p"}, {"message", "[[status]]"}});
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(), "The service is busy right now (stand-in).");
    auto html = call("resolve_entity", {{"input", "[[status-html]]"}});
    ASSERT_FALSE(html);
    EXPECT_TRUE(html.error().starts_with("/v1/entities/resolve returned 500 Internal Server Error: <!DOCTYPE html>"))
        << html.error();
    auto failed = call("artifact_generate", {{"projectUuid", "p"}, {"cuid", "[[error]]"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "The stand-in failed this answer on purpose.");
    // The first two calls failed by status and relayed nothing, so these events came from the
    // document stream before its error frame.
    EXPECT_FALSE(events().empty());
}

// The prefix of the error tells the two phases apart: "request failed: " while no answer has
// begun, "stream failed: " once the body is being read. The parameters are copied first, so the
// shared ones keep their time-out.
TEST_F(StreamCommands, a_time_out_before_the_head_fails_the_request_and_after_it_the_stream) {
    EventStreamParams quick = project_chat_stream;
    quick.timeout = 600ms;
    EventRelay ignore = [](const std::string&, Json) {};

    // The answer is held for 3000 ms against a time-out of 600 ms, so the limit passes before
    // there is a status to read.
    server_.script("POST", "/v1/projects/chat", {.body = "{}", .delay = 3000ms});
    auto before = run_event_stream(*app_, quick, Json::object(), ignore);
    ASSERT_FALSE(before);
    EXPECT_TRUE(before.error().starts_with("request failed: ")) << before.error();
    EXPECT_NE(before.error().find("timed out"), std::string::npos) << before.error();

    std::vector<std::string> relayed;
    // Both frames arrive at once, then the connection stays open without data. The done frame does
    // not save the call: the body has to end properly before its result counts.
    server_.script_stream("POST", "/v1/projects/chat",
                          {.chunks = {chunk("event: delta\ndata: {\"text\":\"a\"}\n\nevent: done\ndata: {}\n\n")},
                           .then = standin::ScriptedStream::Then::stall,
                           .stall_for = 3000ms});
    auto start = Clock::now();
    auto after = run_event_stream(*app_, quick, Json::object(),
                                  [&](const std::string& event, Json) { relayed.push_back(event); });
    ASSERT_FALSE(after);
    EXPECT_TRUE(after.error().starts_with("stream failed: ")) << after.error();
    EXPECT_NE(after.error().find("timed out"), std::string::npos) << after.error();
    // Shows that the time-out ended the call, since waiting for the stall to finish would take
    // 3000 ms.
    EXPECT_LT(Clock::now() - start, 2500ms);
    EXPECT_EQ(relayed, std::vector<std::string>{"delta"});
}

// A done frame followed by a broken connection is a failure, not a result. The section event was
// emitted before the cut and is not taken back.
TEST_F(StreamCommands, a_body_cut_after_done_fails_the_stream) {
    server_.script_stream("POST", "/v1/artifacts/generate",
                          {.chunks = {chunk("event: section\ndata: {\"key\":\"a\"}\n\nevent: done\ndata: {}\n\n")},
                           .then = standin::ScriptedStream::Then::cut});
    auto reply = call("artifact_generate", {{"projectUuid", "p"}, {"cuid", "c"}});
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with("stream failed: ")) << reply.error();
    ASSERT_EQ(events().size(), 1u);
}

TEST_F(StreamCommands, built_in_cut_and_stall_controls_fail_the_stream) {
    auto cut = call("project_chat", {{"projectUuid", "p"}, {"message", "[[cut]]"}});
    ASSERT_FALSE(cut);
    EXPECT_TRUE(cut.error().starts_with("stream failed: ")) << cut.error();

    // A copy with a time-out of 800 ms, so the test does not have to wait for the command's normal
    // limit.
    EventStreamParams quick = resolve_entity_stream;
    quick.timeout = 800ms;
    auto stalled = run_event_stream(*app_, quick, {{"input", "[[stall]]"}}, {});
    ASSERT_FALSE(stalled);
    EXPECT_TRUE(stalled.error().starts_with("stream failed: ")) << stalled.error();
}

// Status 204 is a success, so the empty body is treated as a stream that ended without a done
// frame and gives the end text of the lookup instead of a status error.
TEST_F(StreamCommands, an_empty_success_body_gives_the_end_text) {
    server_.script("POST", "/v1/entities/resolve", {.status = 204, .content_type = "", .body = ""});
    auto reply = call("resolve_entity", {{"input", "x"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "the lookup ended without a result");
}

// Undoes the sign-in made by SetUp. The command has to stop before it connects, so both the error
// text and the empty request record are checked.
TEST_F(StreamCommands, without_a_token_nothing_is_sent) {
    app_->auth_state().tokens.value.reset();
    auto reply = call("project_chat", {{"projectUuid", "p"}, {"message", "m"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "not signed in");
    EXPECT_TRUE(server_.requests().empty());
}

// The relays alone: which frames become which events, with which payloads.
struct RelayCase {
    const char* relay;  // "chat", "resolve", "artifact"
    const char* frame;
    Json data;
    // The events expected in order, with name and payload; an empty list means that the frame is
    // dropped.
    std::vector<std::pair<std::string, Json>> emitted;
};

TEST(StreamRelays, turn_frames_into_page_events) {
    // Chat and resolve pass the payload of the frames they know unchanged and drop other names,
    // with case counting: "Delta" is not "delta". Artifact passes any of these names but adds
    // event and artifactCuid, which replace keys of the same name in the data: "spoofed" becomes
    // "message" and "other" becomes "art_1". Null data gives an object with just those two keys,
    // while an array or a string gives no event.
    const std::vector<RelayCase> cases = {
        {"chat", "delta", {{"text", "Hi"}}, {{"project:chat-delta", {{"text", "Hi"}}}}},
        {"chat", "citation", {{"citation", {{"title", "T"}}}}, {{"project:chat-citation", {{"citation", {{"title", "T"}}}}}}},
        {"chat", "retrieval", {{"passages", 0}}, {{"project:chat-retrieval", {{"passages", 0}}}}},
        {"chat", "message", {{"text", "x"}}, {}},
        {"chat", "Delta", {{"text", "x"}}, {}},
        {"chat", "", {{"text", "x"}}, {}},
        {"resolve", "activity", {{"detail", "d"}, {"summary", "s"}}, {{"entity:resolve-activity", {{"detail", "d"}, {"summary", "s"}}}}},
        {"resolve", "error", {{"message", "m"}}, {}},
        {"resolve", "message", {{"detail", "d"}}, {}},
        {"artifact", "section", {{"key", "summary"}},
         {{"artifact:progress", {{"key", "summary"}, {"event", "section"}, {"artifactCuid", "art_1"}}}}},
        {"artifact", "delta", nullptr, {{"artifact:progress", {{"event", "delta"}, {"artifactCuid", "art_1"}}}}},
        {"artifact", "message", {{"event", "spoofed"}, {"artifactCuid", "other"}, {"markdown", "m"}},
         {{"artifact:progress", {{"event", "message"}, {"artifactCuid", "art_1"}, {"markdown", "m"}}}}},
        {"artifact", "delta", Json::array({1, 2}), {}},
        {"artifact", "delta", "text", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, Json>> emitted;
        // A new application for each row, with its events going to the list of that row, so
        // nothing carries over. Default settings are enough because the relays are called
        // directly.
        HeadlessApp app({}, HeadlessApp::default_platform(),
                        [&](std::string_view name, const Json& payload) { emitted.emplace_back(name, payload); });
        std::string relay = c.relay;
        if (relay == "chat") relay_chat_event(app, c.frame, c.data);
        if (relay == "resolve") relay_resolve_event(app, c.frame, c.data);
        if (relay == "artifact") relay_artifact_event(app, "art_1", c.frame, c.data);
        EXPECT_EQ(emitted, c.emitted) << c.relay << " " << c.frame << " " << c.data.dump();
    }
}

}  // namespace
}  // namespace vaxel
