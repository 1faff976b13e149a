// The plain service commands end to end: the real request helpers against the
// stand-in service, which records what arrives and answers from its demo data
// or from scripted answers.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "api/commands.hpp"
#include "api/service_command.hpp"
#include "auth/auth_state.hpp"
#include "dispatch_test_support.hpp"
#include "net/trust_anchors.hpp"
#include "service_request_cases.hpp"
#include "shell/dispatcher.hpp"
#include "standin/standin.hpp"
#include "support/headless_app.hpp"

namespace vaxel {
namespace {

// Ids of two demo projects. The tests below rely on the first having reports, artifacts and
// documents, and on the second accepting an order for a gated peer comparison.
constexpr const char* kHalvorsen = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e01";
constexpr const char* kCopperline = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e02";

class ServiceStandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = server.start();
        ASSERT_TRUE(started) << started.error();
        // The server has to be running by now, because its base address contains the port it
        // listens on.
        ServiceSettings settings = testing::test_settings();
        settings.api_base = server.base_url();
        settings.extra_ca_pem = std::string(net::build_test_root_pem());
        app = std::make_unique<HeadlessApp>(settings, HeadlessApp::default_platform(), nullptr);
        // The tokens are issued by the same server that later checks them; made-up ones would be
        // answered with 401.
        auto tokens = server.issue_tokens(3600);
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        // The expiry is stored as absolute seconds since the epoch, so it is the current time plus
        // the same 3600 seconds the server was asked for. The mutex guards the value against the
        // app's own threads.
        std::lock_guard lock(app->auth_state().tokens.mutex);
        app->auth_state().tokens.value =
            StoredTokens{tokens.access, tokens.refresh, static_cast<std::uint64_t>(now) + 3600};
    }

    // Turns the callback style of the dispatcher into a blocking call. An unknown command and a
    // missing answer both come back as error answers, so a test fails with a text instead of
    // hanging.
    IpcAnswer call(std::string_view name, const Json& args) {
        // Shared with the reply callback because that callback can outlive this function: after
        // the timeout below, a late answer still finds a live promise to set.
        auto promise = std::make_shared<std::promise<IpcAnswer>>();
        auto future = promise->get_future();
        bool matched = dispatcher_.dispatch(
            *app, testing::make_call(std::string(name), args,
                                     [promise](IpcAnswer answer) { promise->set_value(std::move(answer)); }));
        // An unmatched call has no handler to answer it, so waiting on the future would only use
        // up the full 20 seconds.
        if (!matched) return ipc_error("no such command");
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return ipc_error("no answer");
        return future.get();
    }

    // The reply of a call that must succeed.
    Json ok(std::string_view name, const Json& args) {
        // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a
        // failure the caller goes on with a null Json.
        IpcAnswer answer = call(name, args);
        EXPECT_TRUE(answer.ok) << name << ": " << answer.json;
        return answer.ok ? Json::parse(answer.json) : Json();
    }

    // Declared before the app, so it is destroyed after it: the app shuts down while the service
    // it talks to still exists.
    standin::Server server{standin::Server::Options{.fast = true}};
    std::unique_ptr<HeadlessApp> app;

private:
    // Must stay above dispatcher_, which is built from it; members are initialised in the order of
    // their declaration.
    std::vector<CommandSpec> rows_ = service_commands();
    Dispatcher dispatcher_{rows_};
};

// Judges only what goes out. The scripted 200 replaces the demo answer, so a case passes or fails
// by the recorded request and not by whether its ids exist in the demo data.
TEST_F(ServiceStandinTest, every_command_reaches_the_service_as_described) {
    for (const auto& c : testing::service_request_cases()) {
        SCOPED_TRACE(std::string(c.command) + " " + std::string(c.args));
        // Drops the previous case's request, so that the count of exactly one below speaks for
        // this case alone.
        server.clear_requests();
        server.script(std::string(c.method), std::string(c.path), {.status = 200, .body = R"({"ok":true})"});
        IpcAnswer answer = call(c.command, Json::parse(c.args));
        EXPECT_TRUE(answer.ok) << answer.json;
        auto requests = server.requests();
        // One request per command: a silent retry or an extra lookup would fail here. It also
        // guards the access to the first element.
        ASSERT_EQ(requests.size(), 1u);
        const auto& r = requests[0];
        EXPECT_EQ(r.method, c.method);
        // Compares the path as sent, before percent-decoding, so an argument that was not escaped
        // on its way into the path shows up.
        EXPECT_EQ(r.raw_path, c.path);
        EXPECT_EQ(r.query, c.query);
        EXPECT_EQ(r.body, c.body);
        // Checks the scheme only; the token's own text differs between runs.
        EXPECT_TRUE(r.header("Authorization").starts_with("Bearer ")) << r.header("Authorization");
        if (c.method == "POST") {
            EXPECT_EQ(r.header("Content-Type"), "application/json");
        }
    }
}

// One scripted service answer and what the command must make of it.
struct AnswerCase {
    std::string_view command;
    std::string_view args;
    std::string_view method;
    std::string_view path;
    int status;
    std::string_view content_type;
    std::string_view body;
    bool ok;
    std::string_view reply;  // ok: the reply text; else the error text
};

TEST_F(ServiceStandinTest, answers_become_replies_or_error_texts) {
    // Replies are parsed and written out again with sorted keys, which is why the wallet's z, a
    // with d, c inside is expected as a, z with c, d inside. An error status with a JSON body
    // gives path, status and body in the text, while the 502 with an HTML body gives the parse
    // failure instead, without its status.
    const std::vector<AnswerCase> cases = {
        // A dropped reply still fails when the service refuses.
        {"project_report_remove", R"({"projectUuid":"p","reportUuid":"r"})", "POST", "/v1/projects/report/remove", 404,
         "application/json", R"({"message":"no such report","error":"NOT_FOUND"})", false,
         R"(/v1/projects/report/remove returned 404 Not Found: {"error":"NOT_FOUND","message":"no such report"})"},
        {"note_remove", R"({"cuid":"n"})", "POST", "/v1/notes/remove", 200, "application/json",
         R"({"ok":true,"note":{"cuid":"n"}})", true, "null"},
        {"documents_remove", R"({"projectUuid":"p","cuid":"d"})", "POST", "/v1/documents/remove", 204, "", "", true,
         "null"},
        // A 204 is a success without content: null, to a POST and to a GET alike.
        {"project_report", R"({"projectUuid":"p","reportUuid":"r"})", "POST", "/v1/projects/report", 204, "", "", true,
         "null"},
        {"reports_active", R"({})", "GET", "/v1/projects/reports/active", 204, "", "", true, "null"},
        {"briefs_list", R"({})", "GET", "/v1/briefs", 204, "", "", true, "null"},
        {"billing_wallet", R"({})", "GET", "/v1/billing/wallet", 200, "application/json", R"({"z":1,"a":{"d":2,"c":3}})",
         true, R"({"a":{"c":3,"d":2},"z":1})"},
        {"projects_list", R"({})", "POST", "/v1/projects/list", 502, "text/html", "<html>bad gateway</html>", false,
         "response parse failed: error decoding response body"},
        {"briefs_list", R"({})", "GET", "/v1/briefs", 429, "application/json", R"("slow down")", false,
         R"(/v1/briefs returned 429 Too Many Requests: "slow down")"},
    };
    // Each script serves a single request, so the two briefs_list cases do not get each other's
    // answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        server.script(std::string(c.method), std::string(c.path),
                      {.status = c.status, .content_type = std::string(c.content_type), .body = std::string(c.body)});
        IpcAnswer answer = call(c.command, Json::parse(c.args));
        EXPECT_EQ(answer.ok, c.ok);
        // An error travels as a JSON string, so the expected text is wrapped and escaped the same
        // way. A success is already JSON text and is compared as it stands.
        EXPECT_EQ(answer.json, c.ok ? std::string(c.reply) : compact(Json(std::string(c.reply))));
    }
}

TEST_F(ServiceStandinTest, without_a_sign_in_nothing_is_sent) {
    {
        // The inner block gives the mutex back before the command runs; a command that locks it to
        // read the tokens would otherwise wait for this very thread.
        std::lock_guard lock(app->auth_state().tokens.mutex);
        app->auth_state().tokens.value.reset();
    }
    server.clear_requests();
    IpcAnswer answer = call("projects_list", Json::object());
    EXPECT_EQ(answer.json, compact(Json("not signed in")));
    // The error text alone could also follow a refused request. The empty record shows that the
    // command stopped before the network.
    EXPECT_TRUE(server.requests().empty());
}

// The stand-in answers every command from its demo records, so the screens
// have something real to show.
TEST_F(ServiceStandinTest, the_demo_service_answers_every_command) {
    // The lists come first because the later calls need ids from them. Each list is asserted to be
    // non-empty before its first element is taken, since indexing past the end of a const Json
    // array is undefined.
    const Json projects = ok("projects_list", {{"limit", 100}});
    ASSERT_GE(projects["items"].size(), 3u);
    const Json reports = ok("project_reports", {{"projectUuid", kHalvorsen}});
    ASSERT_FALSE(reports["items"].empty());
    const std::string report = reports["items"][0]["uuid"];
    const Json artifacts = ok("artifacts_list", {{"projectUuid", kHalvorsen}});
    ASSERT_FALSE(artifacts["artifacts"].empty());
    const std::string artifact = artifacts["artifacts"][0]["cuid"];
    const Json documents = ok("documents_list", {{"projectUuid", kHalvorsen}});
    ASSERT_FALSE(documents["documents"].empty());
    const std::string document = documents["documents"][0]["cuid"];
    // Filtered to purchases, so the first entry is one that billing_receipt can be asked about
    // below.
    const Json ledger = ok("billing_ledger", {{"filter", "purchases"}, {"limit", 25}});
    ASSERT_FALSE(ledger["entries"].empty());

    // The order matters where calls change the demo state: note_create leaves a note for the
    // removal at the end, and watchlist_resolve names the entry that watchlist_add has just put
    // in.
    const std::vector<std::pair<std::string, Json>> calls = {
        {"projects_get", {{"uuid", kHalvorsen}}},
        {"catalogue_list", Json::object()},
        {"project_products", {{"projectUuid", kHalvorsen}}},
        {"project_interview", {{"transcript", Json::array()}, {"message", "Halvorsen Marine"}}},
        {"project_report", {{"projectUuid", kHalvorsen}, {"reportUuid", report}}},
        {"reports_active", Json::object()},
        {"project_monitors", {{"projectUuid", kHalvorsen}}},
        {"project_chat_history", {{"projectUuid", kHalvorsen}}},
        {"notes_list", Json::object()},
        {"note_create", {{"projectUuid", kHalvorsen}, {"body", "Check the order book"}, {"source", "report"}}},
        {"artifact_templates", Json::object()},
        {"artifact_get", {{"projectUuid", kHalvorsen}, {"cuid", artifact}}},
        {"artifact_brief_history", {{"projectUuid", kHalvorsen}, {"cuid", artifact}}},
        {"artifact_brief", {{"projectUuid", kHalvorsen}, {"cuid", artifact}, {"message", "For the committee"}}},
        {"artifact_create", {{"projectUuid", kHalvorsen}, {"templateCuid", "tpl_credit"}}},
        {"documents_get", {{"projectUuid", kHalvorsen}, {"cuid", document}}},
        {"briefs_list", {{"limit", 50}}},
        {"briefs_mark_read", {{"title", "Shipbuilders' order books reach a ten-year high"}}},
        {"watchlist_list", Json::object()},
        {"watchlist_add", {{"item", {{"name", "Skagen Winches"}}}}},
        {"watchlist_resolve", {{"name", "Skagen Winches"}}},
        {"research_list", {{"entityType", "company"}}},
        {"billing_wallet", Json::object()},
        {"billing_plans", Json::object()},
        {"billing_agents_quote", {{"quantity", 30}}},
        {"billing_purchase_intent", {{"planKey", "analyst"}}},
        {"billing_agents_purchase_intent", {{"quantity", 5}}},
        {"billing_wallet_setup_intent", Json::object()},
        {"billing_pay_saved_card", {{"kind", "agents"}, {"quantity", 5}, {"requestId", "req-1"}}},
        {"billing_overage_preview", {{"agentsNeeded", 3}}},
        {"billing_receipt", {{"entryId", ledger["entries"][0]["id"]}}},
    };
    // Success is the whole check here; the content of the replies is left to the more specific
    // tests.
    for (const auto& [name, args] : calls) ok(name, args);

    // Removing things: each answers null and the thing is gone.
    const Json note = ok("notes_list", Json::object())["notes"][0];
    EXPECT_EQ(ok("note_remove", {{"cuid", note["cuid"]}}), Json(nullptr));
    // Removing the same note again is the proof that it is gone: the first call answered null,
    // which alone says nothing about the records.
    IpcAnswer again = call("note_remove", {{"cuid", note["cuid"]}});
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.json.find("/v1/notes/remove returned 404 Not Found"), std::string::npos) << again.json;
}

// The subject kind follows from the first message: "Halvorsen Marine" is taken as a company,
// "Nordic wind market" as a market. Both start from an empty transcript.
TEST_F(ServiceStandinTest, the_interview_first_asks_about_the_named_subject) {
    const Json company = ok("project_interview", {{"transcript", Json::array()}, {"message", "Halvorsen Marine"}});
    EXPECT_EQ(company["kind"], "question");
    EXPECT_EQ(company["subjectKind"], "company");
    EXPECT_EQ(company["subjectName"], "Halvorsen Marine");
    const Json market = ok("project_interview", {{"transcript", Json::array()}, {"message", "Nordic wind market"}});
    EXPECT_EQ(market["subjectKind"], "market");

    // The conversation lives in the transcript the caller hands back. "The basics" does not
    // mention the subject, so the name in the recommendation can only come from the first reply's
    // transcript.
    const Json done = ok("project_interview", {{"transcript", company["transcript"]}, {"message", "The basics"}});
    EXPECT_EQ(done["kind"], "recommendation");
    EXPECT_EQ(done["subjectName"], "Halvorsen Marine");
}

TEST_F(ServiceStandinTest, a_project_made_from_a_resolved_company_keeps_its_listing) {
    // The resolved candidate wraps each field in an object with a value, and optionally a source.
    // The listing status has to be unwrapped into the project's entity, where "public" also makes
    // isPublicFiler true.
    const Json candidate = {
        {"fields", {{"displayName", {{"value", "Acme"}}}, {"listingStatus", {{"value", "public"}, {"source", "registry"}}}}},
        {"registryBacked", true}};
    const Json created = ok("projects_create", {{"name", "Acme"}, {"entity", candidate}});
    EXPECT_EQ(created["project"]["primaryEntity"]["listing"]["status"], "public");
    EXPECT_EQ(created["project"]["primaryEntity"]["isPublicFiler"], true);
}

// Polls every 50 ms until the entry has the wanted status or the limit passes. The failure is
// recorded here, but FAIL leaves only this function, so the calling test goes on after it.
void wait_for_status(const std::function<Json()>& read, const std::string& status, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
        Json entry = read();
        // Json::value throws on anything but an object. A report that is not listed yet arrives as
        // null, counts as an empty status and is simply polled again.
        seen = entry.is_object() ? entry.value("status", "") : "";
        if (seen == status) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "still " << seen << ", waiting for " << status;
}

// One pass of the run protocol with a selection gate, as the run and review
// dialogs drive it.
// A project whose research is done and whose chat is still empty.
TEST_F(ServiceStandinTest, the_demo_has_a_finished_project_with_an_empty_chat) {
    constexpr const char* kNordvik = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e04";
    // The exact counts pin the seeded state: one completed product with one complete report, and
    // no chat turns.
    const Json products = ok("project_products", {{"projectUuid", kNordvik}});
    ASSERT_EQ(products["products"].size(), 1u);
    EXPECT_EQ(products["products"][0]["status"], "completed");
    const Json reports = ok("project_reports", {{"projectUuid", kNordvik}});
    ASSERT_EQ(reports["items"].size(), 1u);
    EXPECT_EQ(reports["items"][0]["status"], "complete");
    EXPECT_TRUE(ok("project_chat_history", {{"projectUuid", kNordvik}})["turns"].empty());
}

// Walks the stages in the order the service demands: preflight, adding the product, the run, the
// wait at the gate, checking an extra candidate, confirming, and the wait for completion. The
// wallet is read at both ends to check the price.
TEST_F(ServiceStandinTest, a_gated_research_run_goes_from_preflight_to_a_complete_report) {
    // Without a selection gate the run would never stop at awaiting_selection, and the wait below
    // would fail with a far less clear message.
    const Json preflight = ok("project_run_preflight", {{"projectUuid", kCopperline}, {"sku", "peer-comparison"}});
    ASSERT_TRUE(preflight["orderable"].get<bool>());
    ASSERT_TRUE(preflight["hasSelectionGate"].get<bool>());
    ok("project_product_add",
       {{"projectUuid", kCopperline}, {"sku", "peer-comparison"}, {"prefill", {{"focus", "Warehouse margins"}}}});
    // Taken before the run starts, so that the difference at the end covers the whole charge.
    const std::int64_t balance_before = ok("billing_wallet", Json::object())["balance"];

    const Json start = ok("project_run", {{"projectUuid", kCopperline}, {"sku", "peer-comparison"}});
    ASSERT_TRUE(start["ok"].get<bool>()) << start;
    std::string report;
    // The reply can list several products of the project. The sku and the running status pick out
    // this one, and its report id ties together all the steps that follow.
    for (const Json& p : start["products"])
        if (p["sku"] == "peer-comparison" && p["status"] == "running") report = p["reportUuid"];
    ASSERT_FALSE(report.empty()) << start;

    // Fetches the listing anew on each call, which is what lets wait_for_status see progress. Null
    // stands for a report that is not in the list.
    auto entry = [&] {
        const Json reports = ok("project_reports", {{"projectUuid", kCopperline}});
        for (const Json& item : reports["items"])
            if (item["uuid"] == report) return item;
        return Json();
    };
    wait_for_status(entry, "awaiting_selection", std::chrono::seconds(10));

    const Json gate = ok("project_run_gate", {{"projectUuid", kCopperline}, {"reportUuid", report}});
    ASSERT_FALSE(gate["candidates"].empty());
    // The command itself succeeds even for a refused candidate; the verdict is the ok field inside
    // the reply, hence ok() together with a false expectation.
    const Json refused = ok("validate_fan_out_candidate", {{"projectUuid", kCopperline}, {"reportUuid", report},
                                                           {"name", "Nobody"}, {"url", "not a website"}});
    EXPECT_FALSE(refused["ok"].get<bool>());
    const Json check = ok("validate_fan_out_candidate", {{"projectUuid", kCopperline}, {"reportUuid", report},
                                                         {"name", "Skagen Cold Stores"},
                                                         {"url", "https://www.skagen-cold.example/about"}});
    ASSERT_TRUE(check["ok"].get<bool>()) << check;
    EXPECT_EQ(check["domain"], "skagen-cold.example");

    Json included = Json::array();
    for (const Json& c : gate["candidates"]) included.push_back(c["name"]);
    // Proposed candidates are confirmed by name, while an added one is passed as the complete
    // reply of its validation.
    const Json confirmed = ok("project_run_confirm", {{"projectUuid", kCopperline}, {"reportUuid", report},
                                                      {"included", included}, {"added", Json::array({check})}});
    ASSERT_TRUE(confirmed["ok"].get<bool>()) << confirmed;
    wait_for_status(entry, "complete", std::chrono::seconds(15));
    EXPECT_TRUE(entry()["hasComparables"].get<bool>());

    const Json detail = ok("project_report", {{"projectUuid", kCopperline}, {"reportUuid", report}});
    EXPECT_EQ(detail["status"], "complete");
    // All proposed candidates plus the one added by hand: with four proposed, five comparables are
    // expected.
    EXPECT_EQ(detail["comparables"].size(), included.size() + 1);
    // The price is one agent per comparable, so those same five would lower the balance by five.
    EXPECT_EQ(ok("billing_wallet", Json::object())["balance"].get<std::int64_t>(),
              balance_before - static_cast<std::int64_t>(included.size() + 1));
}

TEST_F(ServiceStandinTest, a_run_the_wallet_cannot_pay_for_reports_the_shortfall) {
    ok("billing_wallet", Json::object());  // the demo records are in place from here on
    {
        // The server's own threads work on this state, so it is changed under its mutex, which is
        // released again before the run is requested.
        std::lock_guard lock(server.state().mutex);
        server.state().data["wallet"]["balance"] = 0;
    }
    const Json start = ok("project_run", {{"projectUuid", kCopperline}, {"sku", "company-deep-dive"}});
    EXPECT_FALSE(start["ok"].get<bool>());
    // One company deep dive costs one agent. Against a balance of 0 that leaves exactly 1 missing,
    // and the command still counts as answered.
    EXPECT_EQ(start["agentsShort"], 1);
}

}  // namespace
}  // namespace vaxel
