// The stand-in service: TLS with the build's test root, recording, scripted
// answers, and the identity provider's checks (PKCE, single-use codes and
// rotating refresh tokens).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <map>

#include "build_settings.hpp"
#include "standin/standin.hpp"

namespace {

using namespace std::chrono_literals;
using standin::Json;

const std::string kCa = std::string(VAXEL_TEST_CA_DIR) + "/ca.pem";
const std::string kRedirect = "vaxel://auth/callback";
// RFC 7636, appendix B.
const std::string kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
// The S256 challenge of kVerifier: the SHA-256 of its text in base64url without padding. The two
// belong together; changing one alone breaks every sign-in below.
const std::string kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

// Makes a new client that trusts only the test root and keeps verification on, so the tests using
// it check the certificate along the way. The read timeout turns a hanging answer into a failed
// result after 10 seconds.
std::unique_ptr<httplib::SSLClient> client_for(const standin::Server& server) {
    auto cli = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
    cli->set_ca_cert_path(kCa.c_str());
    cli->enable_server_certificate_verification(true);
    cli->set_read_timeout(10, 0);
    return cli;
}

// Builds both form bodies and query strings, keeping the order of the pairs. Keys and values are
// escaped, so kRedirect becomes "vaxel%3A%2F%2Fauth%2Fcallback" and an ampersand inside a value
// cannot start a new pair.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [k, v] : pairs) {
        if (!out.empty()) out += '&';
        out += httplib::detail::encode_query_param(k) + "=" + httplib::detail::encode_query_param(v);
    }
    return out;
}

// Gives the decoded query of a redirect target. A location without a question mark or with an
// unparsable query yields an empty map, and of a repeated key the last value stays. Looking up an
// absent key with [] gives an empty string, so a comparison fails cleanly.
std::map<std::string, std::string> query_of(const std::string& location) {
    std::map<std::string, std::string> out;
    auto q = location.find('?');
    if (q == std::string::npos) return out;
    auto pairs = standin::parse_form(location.substr(q + 1));
    if (pairs)
        for (auto& [k, v] : *pairs) out[k] = v;
    return out;
}

// Starts a fresh server for each test, so codes, tokens, scripts, clock and wallet changes do not
// carry over from one test to the next.
class StandinTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Starts from a request the provider accepts and replaces single values. An override only
    // takes effect for a key in this list, and an empty one sends the parameter with an empty
    // value rather than leaving it out.
    std::string authorize_query(std::map<std::string, std::string> overrides = {}) {
        std::vector<std::pair<std::string, std::string>> pairs = {
            {"response_type", "code"},
            {"client_id", VAXEL_CLIENT_ID},
            {"redirect_uri", kRedirect},
            {"scope", "email profile user:org:read offline_access"},
            {"state", "st4te-Value_0123456789"},
            {"code_challenge", kChallenge},
            {"code_challenge_method", "S256"},
        };
        for (auto& [k, v] : pairs)
            if (overrides.contains(k)) v = overrides[k];
        return "/oauth/authorize?" + form_encode(pairs);
    }

    // Runs the authorize step and gives the code from the redirect.
    std::string fresh_code() {
        // The client does not follow redirects by default, so the 302 and its Location header can
        // be read here. That also keeps it from trying the app's own URL scheme.
        auto res = client_for(server)->Get(authorize_query());
        EXPECT_TRUE(res);
        // A failed result holds no response, and this function returns a value, which rules out
        // ASSERT. The empty code then fails in the caller.
        if (!res) return {};
        EXPECT_EQ(res->status, 302);
        return query_of(res->get_header_value("Location"))["code"];
    }

    httplib::Result post_token(const std::vector<std::pair<std::string, std::string>>& form) {
        return client_for(server)->Post("/oauth/token", form_encode(form), "application/x-www-form-urlencoded");
    }

    httplib::Result get_with(const std::string& path, const std::string& token) {
        return client_for(server)->Get(path, {{"Authorization", "Bearer " + token}});
    }

    standin::Server server;
};

// One server, two clients: the same certificate passes with the test root and fails with the
// system's roots.
TEST(StandinTls, serves_the_build_certificate_and_refuses_an_unknown_root) {
    // A fixed token is accepted through the options, so this test needs no sign-in and no issued
    // token.
    standin::Server server({.accept_tokens = {"t"}});
    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.base_url(), "https://127.0.0.1:" + std::to_string(server.port()));

    auto trusted = client_for(server)->Get("/v1/session", {{"Authorization", "Bearer t"}});
    ASSERT_TRUE(trusted);
    EXPECT_EQ(trusted->status, 200);

    httplib::SSLClient untrusting("127.0.0.1", server.port());
    untrusting.set_ca_cert_path("/etc/ssl/certs/ca-certificates.crt");
    untrusting.enable_server_certificate_verification(true);
    auto refused = untrusting.Get("/v1/session");
    EXPECT_FALSE(refused);
    // The kind of error matters: a refused connection or a timeout would also give a failed
    // result, but would say nothing about the certificate.
    EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);
}

TEST(StandinTls, plain_http_when_asked_and_a_port_in_use_is_an_error) {
    standin::Server plain({.tls = false});
    ASSERT_TRUE(plain.start());
    EXPECT_EQ(plain.base_url(), "http://127.0.0.1:" + std::to_string(plain.port()));
    httplib::Client cli("127.0.0.1", plain.port());
    auto res = cli.Get("/v1/session");
    ASSERT_TRUE(res);
    // A 401 and not a failed connection: the routes and their token check work the same over plain
    // HTTP.
    EXPECT_EQ(res->status, 401);

    // The first server is still running and holds the port, so the second must report an error
    // from start() instead of starting beside it.
    standin::Server clash({.port = plain.port(), .tls = false});
    EXPECT_FALSE(clash.start());
}

TEST(StandinLifecycle, stops_right_after_starting_and_refuses_connections_then) {
    // Repeated because a race between the starting listener and stop() would show only now and
    // then.
    for (int i = 0; i < 20; ++i) {
        standin::Server server;
        ASSERT_TRUE(server.start());
        // Read while the server is running; the connection attempt after the stop needs the
        // number.
        const int port = server.port();
        server.stop();
        httplib::SSLClient cli("127.0.0.1", port);
        // With verification off, a failing Get cannot be blamed on the certificate; what is left
        // is that nobody answers on the port.
        cli.enable_server_certificate_verification(false);
        cli.set_connection_timeout(2, 0);
        EXPECT_FALSE(cli.Get("/v1/session"));
    }
}

TEST_F(StandinTest, records_every_request_as_sent) {
    // No route exists for this path, so the answer is 404. The request has to be recorded all the
    // same, with its encoding untouched.
    auto res = client_for(server)->Post("/v1/projects/a%2Fb/files?limit=5&q=a%20b", {{"X-Trace", "42"}},
                                        R"({"cuid":"c1"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);

    auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    // The raw path keeps "%2F" while the decoded one turns it into a slash, so "a%2Fb" as one
    // segment can only be told from "a/b" by the raw form. The query stays encoded as well.
    EXPECT_EQ(log[0].raw_path, "/v1/projects/a%2Fb/files");
    EXPECT_EQ(log[0].path, "/v1/projects/a/b/files");
    EXPECT_EQ(log[0].query, "limit=5&q=a%20b");
    // Header names are looked up without regard to case: sent as X-Trace, found as x-trace.
    EXPECT_EQ(log[0].header("x-trace"), "42");
    EXPECT_EQ(log[0].json(), Json({{"cuid", "c1"}}));

    server.clear_requests();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(StandinTest, scripted_answers_come_before_routes_and_run_out) {
    auto tokens = server.issue_tokens(3600);
    // The trailing 2 is the number of requests this script answers; the third request falls
    // through to the built-in route.
    server.script("GET", "/v1/session", {.status = 503, .body = R"({"error":"busy"})", .headers = {{"Retry-After", "1"}}},
                  2);
    for (int i = 0; i < 2; ++i) {
        auto res = get_with("/v1/session", tokens.access);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 503);
        EXPECT_EQ(res->body, R"({"error":"busy"})");
        EXPECT_EQ(res->get_header_value("Retry-After"), "1");
    }
    // The same request with the same valid token now gets 200, so the 503s came from the script
    // alone.
    auto built_in = get_with("/v1/session", tokens.access);
    ASSERT_TRUE(built_in);
    EXPECT_EQ(built_in->status, 200);

    // Queued scripts answer in order; `always` never runs out.
    server.script("GET", "/v1/x", {.status = 201, .body = "1"});
    // Queued behind the single 201, so that one is used up first and this one answers from then
    // on.
    server.script("GET", "/v1/x", {.status = 202, .body = "2"}, standin::always);
    auto cli = client_for(server);
    EXPECT_EQ(cli->Get("/v1/x")->status, 201);
    EXPECT_EQ(cli->Get("/v1/x")->status, 202);
    EXPECT_EQ(cli->Get("/v1/x")->status, 202);
    server.clear_scripts();
    // Clearing removes the script that would never run out. The path has no route of its own,
    // which leaves 404.
    EXPECT_EQ(cli->Get("/v1/x")->status, 404);
}

TEST_F(StandinTest, scripted_delay_holds_back_the_answer_head) {
    server.script("GET", "/v1/slow", {.body = "{}", .delay = 300ms});
    auto cli = client_for(server);
    // 100,000 microseconds are 0.1 s, well under the 300 ms delay, so the client gives up before
    // the status line arrives.
    cli->set_read_timeout(0, 100'000);
    auto timed_out = cli->Get("/v1/slow");
    EXPECT_FALSE(timed_out);

    server.script("GET", "/v1/slow", {.body = "{}", .delay = 200ms});
    // The clock starts before the connection is made, so the measured time can only be longer than
    // the delay, and the lower bound holds on a slow machine too.
    auto start = std::chrono::steady_clock::now();
    auto res = client_for(server)->Get("/v1/slow");
    ASSERT_TRUE(res);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

// All three endings deliver the same chunks and differ in what follows: a proper end, a dropped
// connection, or silence for the stall time. Only the first counts as a complete response.
TEST_F(StandinTest, scripted_streams_end_cut_or_stall) {
    using Then = standin::ScriptedStream::Then;
    struct Case {
        Then then;
        bool complete;
    };
    for (auto [then, complete] : {Case{Then::end, true}, Case{Then::cut, false}, Case{Then::stall, false}}) {
        SCOPED_TRACE(static_cast<int>(then));
        // The first event is split across the two chunks: its closing blank line arrives 50 ms
        // later, at the start of the second.
        server.script_stream("GET", "/v1/stream",
                             {.chunks = {{"data: one\n", 0ms}, {"\ndata: two\n\n", 50ms}},
                              .then = then,
                              .stall_for = 2s});
        std::string received;
        auto cli = client_for(server);
        // Half a second lies between the 50 ms gap of the chunks and the 2 s stall. Shorter could
        // lose the second chunk; longer than the stall would no longer end the stalled case by
        // timeout.
        cli->set_read_timeout(0, 500'000);
        // The receiver collects bytes as they arrive, so the text is there to compare even when
        // the request as a whole fails.
        auto res = cli->Get("/v1/stream", [&](const char* data, std::size_t n) {
            received.append(data, n);
            return true;
        });
        EXPECT_EQ(received, "data: one\n\ndata: two\n\n");
        EXPECT_EQ(static_cast<bool>(res), complete);
        if (complete) {
            EXPECT_EQ(res->get_header_value("Content-Type"), "text/event-stream");
        }
    }
}

TEST_F(StandinTest, stop_ends_a_stalled_stream_promptly) {
    server.script_stream("GET", "/v1/stream", {.chunks = {{"x", 0ms}}, .then = standin::ScriptedStream::Then::stall,
                                               .stall_for = 60s});
    // The request blocks for as long as the stream stalls, so it needs a thread of its own while
    // this one stops the server.
    std::thread reader([&] { client_for(server)->Get("/v1/stream"); });
    // Makes sure the request has reached the server. Stopping earlier would test a refused
    // connection instead of an open stream.
    ASSERT_TRUE(server.wait_for_requests("GET", "/v1/stream", 1, 5s));
    auto start = std::chrono::steady_clock::now();
    server.stop();
    reader.join();
    // Covers both the stop and the end of the reader. Five seconds are far below the 60 s stall
    // and also below the client's 10 s read timeout, so neither of those running out can make this
    // pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// Follows a whole sign-in: the authorize redirect, the exchange of its code, the refusal of the
// same code, and the profile read with the new access token.
TEST_F(StandinTest, sign_in_exchanges_a_code_once_with_its_verifier) {
    auto res = client_for(server)->Get(authorize_query());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 302);
    const std::string location = res->get_header_value("Location");
    // rfind with position 0 can only match at the start, so this is a prefix test: the redirect
    // goes to the registered address with the code as its first parameter.
    EXPECT_EQ(location.rfind(kRedirect + "?code=", 0), 0u) << location;
    auto q = query_of(location);
    EXPECT_EQ(q["state"], "st4te-Value_0123456789");

    std::vector<std::pair<std::string, std::string>> form = {{"grant_type", "authorization_code"},
                                                             {"code", q["code"]},
                                                             {"redirect_uri", kRedirect},
                                                             {"client_id", VAXEL_CLIENT_ID},
                                                             {"code_verifier", kVerifier}};
    auto tokens = post_token(form);
    ASSERT_TRUE(tokens);
    ASSERT_EQ(tokens->status, 200) << tokens->body;
    auto body = Json::parse(tokens->body);
    EXPECT_EQ(body["token_type"], "Bearer");
    EXPECT_EQ(body["expires_in"], 3600);
    ASSERT_TRUE(body["access_token"].is_string());
    ASSERT_TRUE(body["refresh_token"].is_string());
    EXPECT_EQ(server.grant_count("authorization_code"), 1u);

    // The form is the very same one that has just succeeded, so the refusal can only come from the
    // code being used up.
    auto again = post_token(form);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400);
    EXPECT_EQ(Json::parse(again->body)["error"], "invalid_grant");

    auto info = get_with("/oauth/userinfo", body["access_token"]);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->status, 200);
    auto profile = Json::parse(info->body);
    for (const char* key : {"sub", "name", "given_name", "family_name", "email", "picture"})
        EXPECT_TRUE(profile[key].is_string()) << key;
    // The picture's address is built from the server's own base address, which contains the port,
    // and the user's sub, so it cannot be a fixed text.
    EXPECT_EQ(profile["picture"], server.base_url() + "/avatars/" + profile["sub"].get<std::string>() + ".svg");
}

// Each case spoils exactly one field of a form that would otherwise succeed, so the expected error
// belongs to that field.
TEST_F(StandinTest, token_exchange_refuses_a_wrong_verifier_redirect_or_client) {
    struct Case {
        const char* what;
        std::string key, value;
        int status;
        const char* error;
    };
    // PKCE verifiers have at least 43 characters. Forty-three times "a" is long enough but does
    // not match the challenge, while 42 characters of the right verifier are one too few. An empty
    // value here means that the field is left out.
    const std::vector<Case> cases = {
        {"verifier of another challenge", "code_verifier", std::string(43, 'a'), 400, "invalid_grant"},
        {"verifier too short", "code_verifier", kVerifier.substr(0, 42), 400, "invalid_grant"},
        {"other redirect", "redirect_uri", "vaxel://auth/other", 400, "invalid_grant"},
        {"unknown client", "client_id", "SomeoneElse12345", 401, "invalid_client"},
        {"unknown grant", "grant_type", "password", 400, "unsupported_grant_type"},
        {"no verifier", "code_verifier", "", 400, "invalid_request"},
    };
    // Every round needs a new code, because even a refused exchange can spend one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> form = {{"grant_type", "authorization_code"},
                                                                 {"code", fresh_code()},
                                                                 {"redirect_uri", kRedirect},
                                                                 {"client_id", VAXEL_CLIENT_ID},
                                                                 {"code_verifier", kVerifier}};
        for (auto it = form.begin(); it != form.end(); ++it) {
            if (it->first != c.key) continue;
            // Erasing invalidates the iterator, so the loop must end right after it, which the
            // break below does for both branches.
            if (c.value.empty()) form.erase(it);
            else it->second = c.value;
            break;
        }
        auto res = post_token(form);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(Json::parse(res->body)["error"], c.error);
    }
    // A code spent by a failed attempt stays spent.
    std::string code = fresh_code();
    post_token({{"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", kRedirect},
                {"client_id", VAXEL_CLIENT_ID}, {"code_verifier", std::string(43, 'b')}});
    // The second attempt is correct in every field, including the verifier. It fails only because
    // the first attempt, with a wrong verifier, has already used the code.
    auto retry = post_token({{"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", kRedirect},
                             {"client_id", VAXEL_CLIENT_ID}, {"code_verifier", kVerifier}});
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->status, 400);
}

// Two kinds of refusal: with an unknown client or an unregistered redirect address the provider
// answers 400 itself, since it must not send the browser to an address it cannot vouch for. Other
// faults go back to the app by redirect.
TEST_F(StandinTest, authorize_checks_its_request) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> overrides;
        int status;
        const char* error;  // in the redirect (302) or the body (400)
    };
    const std::vector<Case> cases = {
        {"unknown client: no redirect", {{"client_id", "SomeoneElse12345"}}, 400, "invalid_client"},
        {"unregistered redirect: no redirect", {{"redirect_uri", "https://example.com/cb"}}, 400, "invalid_request"},
        {"token flow", {{"response_type", "token"}}, 302, "unsupported_response_type"},
        {"plain challenge", {{"code_challenge_method", "plain"}}, 302, "invalid_request"},
        {"no challenge", {{"code_challenge", ""}}, 302, "invalid_request"},
        {"unknown scope", {{"scope", "email admin"}}, 302, "invalid_scope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = client_for(server)->Get(authorize_query(c.overrides));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (c.status == 302) {
            auto q = query_of(res->get_header_value("Location"));
            // The state has to come back with an error too, or the app could not match the answer
            // to its request, and no code may accompany the error.
            EXPECT_EQ(q["error"], c.error);
            EXPECT_EQ(q["state"], "st4te-Value_0123456789");
            EXPECT_FALSE(q.contains("code"));
        } else {
            EXPECT_FALSE(res->has_header("Location"));
            EXPECT_EQ(Json::parse(res->body)["error"], c.error);
        }
    }

    // The scripted error applies to one authorize request; the next one below receives a code
    // again.
    server.state().script_authorize_error("access_denied", "The user declined");
    auto declined = client_for(server)->Get(authorize_query());
    ASSERT_TRUE(declined);
    // Fixes the whole address, including the order of the parameters and the form encoding that
    // writes spaces as plus signs.
    EXPECT_EQ(declined->get_header_value("Location"),
              kRedirect + "?error=access_denied&error_description=The+user+declined&state=st4te-Value_0123456789");
    auto next = client_for(server)->Get(authorize_query());
    EXPECT_TRUE(query_of(next->get_header_value("Location")).contains("code"));
}

// Uses a chain of tokens: the first refresh gives a second pair, the first token is then refused,
// and the second still works.
TEST_F(StandinTest, refresh_tokens_rotate_and_are_accepted_once) {
    auto first = server.issue_tokens(3600);
    auto refresh = [&](const std::string& token) {
        return post_token({{"grant_type", "refresh_token"}, {"refresh_token", token}, {"client_id", VAXEL_CLIENT_ID}});
    };
    auto res = refresh(first.refresh);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    auto second = Json::parse(res->body);
    EXPECT_NE(second["refresh_token"], first.refresh);
    EXPECT_EQ(get_with("/v1/session", second["access_token"])->status, 200);

    auto reused = refresh(first.refresh);
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->status, 400);
    EXPECT_EQ(Json::parse(reused->body)["error"], "invalid_grant");

    // The attempt to reuse the first token has not revoked its successor.
    EXPECT_EQ(refresh(second["refresh_token"])->status, 200);
    // The counter includes refused attempts: two successful refreshes and the rejected reuse make
    // three. Tokens from issue_tokens() do not count as a code exchange.
    EXPECT_EQ(server.grant_count("refresh_token"), 3u);
    EXPECT_EQ(server.grant_count("authorization_code"), 0u);
}

TEST_F(StandinTest, bearer_tokens_expire_by_the_stand_in_clock) {
    auto tokens = server.issue_tokens(120);
    auto session = get_with("/v1/session", tokens.access);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->status, 200);
    auto body = Json::parse(session->body);
    for (const char* key : {"orgUuid", "workspaceUuid", "scopeKind"}) EXPECT_TRUE(body[key].is_string()) << key;
    EXPECT_TRUE(body["canRead"].is_boolean());
    EXPECT_TRUE(body["canWrite"].is_boolean());

    // The token lives 120 seconds, so 121 puts the server's clock just past its end. Nothing has
    // to wait, and the machine's clock is not touched.
    server.state().advance_clock(121);
    for (const char* path : {"/v1/session", "/oauth/userinfo"}) {
        auto expired = get_with(path, tokens.access);
        ASSERT_TRUE(expired);
        EXPECT_EQ(expired->status, 401) << path;
        EXPECT_TRUE(expired->has_header("WWW-Authenticate"));
    }
    // An unknown token and a request without one are answered with 401 as well, not only an
    // expired one.
    EXPECT_EQ(get_with("/v1/session", "made-up")->status, 401);
    EXPECT_EQ(client_for(server)->Get("/v1/session")->status, 401);
}

TEST_F(StandinTest, the_wallet_balance_control_sets_the_balance_a_run_is_measured_against) {
    const std::string token = server.issue_tokens(3600).access;
    // The control route is called without an access token, unlike the service routes under /v1.
    auto set = [&](const std::string& body) {
        return client_for(server)->Post("/standin/wallet/balance", body, "application/json");
    };
    // Only a whole number from 0 upwards is accepted: negative, quoted, fractional, missing and
    // unparsable balances are each refused.
    for (const char* bad : {R"({"balance":-1})", R"({"balance":"3"})", R"({"balance":1.5})", R"({})", "not json"}) {
        auto refused = set(bad);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << bad;
    }
    // Zero is the lowest balance allowed and the one that makes a run fail for lack of agents.
    auto answered = set(R"({"balance":0})");
    ASSERT_TRUE(answered);
    ASSERT_EQ(answered->status, 200);
    EXPECT_EQ(Json::parse(answered->body)["balance"], 0);
    EXPECT_EQ(Json::parse(get_with("/v1/billing/wallet", token)->body)["balance"], 0);

    // The run costs one agent and the wallet holds none, so the reply must say that one is short.
    auto run = client_for(server)->Post(
        "/v1/projects/run", {{"Authorization", "Bearer " + token}},
        R"({"uuid":"5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e02","sku":"company-deep-dive"})", "application/json");
    ASSERT_TRUE(run);
    const Json start = Json::parse(run->body);
    EXPECT_EQ(start["ok"], false);
    EXPECT_EQ(start["agentsShort"], 1);

    // The balance is set, not added to, and can be raised again after the refused run.
    ASSERT_EQ(set(R"({"balance":40})")->status, 200);
    EXPECT_EQ(Json::parse(get_with("/v1/billing/wallet", token)->body)["balance"], 40);
}

// The payment provider's notice of a success, as it sends it to the service.
std::string provider_event(const std::string& type, const std::string& intent_id) {
    // The inner status says "succeeded" whatever the type. A notice of a failed payment built here
    // therefore only stays without effect if the receiver goes by the event type.
    return Json{{"id", "evt_test"}, {"object", "event"}, {"type", type},
                {"data", {{"object", {{"id", intent_id}, {"status", "succeeded"}}}}}}
        .dump();
}

// The provider's id of a payment or card setup: its client secret up to "_secret_".
std::string intent_id(const Json& reply) {
    // Takes "pi_1" from "pi_1_secret_x". Without the marker, find gives npos and the whole text is
    // returned.
    const std::string secret = reply["clientSecret"];
    return secret.substr(0, secret.find("_secret_"));
}

// Runs each way of paying through the same stages: start, a wait without confirmation, a failure
// notice, the success notice and its repetition. The wallet and the purchase list are compared
// after each of them.
TEST_F(StandinTest, a_payment_or_card_setup_is_booked_once_when_the_provider_confirms_it_and_never_before) {
    const std::string token = server.issue_tokens(3600).access;
    auto post = [&](const std::string& path, const std::string& body) {
        return client_for(server)->Post(path, {{"Authorization", "Bearer " + token}}, body, "application/json");
    };
    // Read anew on each call, so values saved from it are snapshots that can be compared as a
    // whole later.
    auto wallet = [&] { return Json::parse(get_with("/v1/billing/wallet", token)->body); };
    auto purchases = [&] {
        return Json::parse(get_with("/v1/billing/ledger?filter=purchases&limit=100", token)->body)["entries"];
    };
    auto notify = [&](const std::string& body) {
        return client_for(server)->Post("/webhooks/payments", body, "application/json");
    };

    // One way to start a payment or card setup, with the event that completes it.
    struct Case {
        const char* what;
        const char* path;
        const char* body;
        const char* event;
        std::int64_t agents;       // booked by the provider's success
        const char* description;   // of the purchase; "" for a card setup
    };
    // The agents column is what the wallet must gain: 100 for the analyst bundle, 5 for five
    // single agents, 500 for the founding one. A card setup gains nothing, and that zero selects
    // the other branch of the checks below.
    const Case cases[] = {
        {"a bundle with a new card", "/v1/billing/purchase/intent", R"({"planKey":"analyst"})",
         "payment_intent.succeeded", 100, "Analyst bundle"},
        {"agents with a new card", "/v1/billing/agents/purchase-intent", R"({"quantity":5})",
         "payment_intent.succeeded", 5, "5 agents"},
        {"the saved card, confirmed by its holder", "/v1/billing/purchase/pay-saved-card",
         R"({"kind":"bundle","planKey":"founding","requestId":"held-1"})", "payment_intent.succeeded", 500,
         "Founder bundle"},
        {"a card setup", "/v1/billing/wallet/setup-intent", "{}", "setup_intent.succeeded", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json before = wallet();
        const std::size_t bought = purchases().size();
        auto started = post(c.path, c.body);
        ASSERT_TRUE(started);
        ASSERT_EQ(started->status, 200) << started->body;
        // The id is the only link between the started payment and the notices sent later.
        const std::string id = intent_id(Json::parse(started->body));

        // Nobody confirms: however long it waits, nothing is bought.
        server.state().advance_clock(600);
        // Compares the entire wallet, so neither the balance nor the saved card may have changed
        // while the payment was pending.
        EXPECT_EQ(wallet(), before);
        EXPECT_EQ(purchases().size(), bought);
        // A notice of something other than success books nothing either.
        EXPECT_EQ(notify(provider_event("payment_intent.payment_failed", id))->status, 200);
        EXPECT_EQ(wallet(), before);

        // The provider's success books it.
        auto taken = notify(provider_event(c.event, id));
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->status, 200) << taken->body;
        const Json booked = wallet();
        const Json entries = purchases();
        EXPECT_EQ(booked["balance"].get<std::int64_t>(), before["balance"].get<std::int64_t>() + c.agents);
        // A payment adds exactly one entry to the list; a card setup adds none.
        ASSERT_EQ(entries.size(), bought + (c.agents > 0 ? 1 : 0));
        // New purchases come first in the ledger, so the entry just booked is at index 0. Paying
        // leaves the saved card alone, while a setup has to change it.
        if (c.agents > 0) {
            EXPECT_EQ(entries[0]["description"], c.description);
            EXPECT_EQ(entries[0]["deltaAgents"], c.agents);
            EXPECT_EQ(booked["card"], before["card"]);
        } else {
            EXPECT_NE(booked["card"], before["card"]);
        }
        // The same notice again (the provider repeats them) changes nothing.
        EXPECT_EQ(notify(provider_event(c.event, id))->status, 200);
        // Without this rule a repeated notice for the 100-agent bundle would credit 200.
        EXPECT_EQ(wallet(), booked);
        EXPECT_EQ(purchases(), entries);
    }

    // The stand-in's own charge of the saved card is the provider's success at once.
    const std::int64_t balance = wallet()["balance"];
    auto charged = post("/v1/billing/purchase/pay-saved-card", R"({"kind":"agents","quantity":3,"requestId":"at-once"})");
    ASSERT_TRUE(charged);
    EXPECT_EQ(Json::parse(charged->body)["status"], "succeeded");
    // The three agents are there although no notice was sent: the charge itself counted as the
    // provider's confirmation.
    EXPECT_EQ(wallet()["balance"].get<std::int64_t>(), balance + 3);
}

TEST_F(StandinTest, a_provider_notice_names_an_intent_of_its_kind) {
    const std::string token = server.issue_tokens(3600).access;
    auto started = client_for(server)->Post("/v1/billing/wallet/setup-intent", {{"Authorization", "Bearer " + token}},
                                            "{}", "application/json");
    ASSERT_TRUE(started);
    // A real, still unconfirmed setup id, needed for the last refusal below, where the id exists
    // but is of the other kind.
    const std::string setup = intent_id(Json::parse(started->body));
    struct Refusal {
        std::string body;
        int status;
    };
    // Unparsable or incomplete notices get 400, including one whose data is a string and one whose
    // id is a number. A well-formed notice gets 404 when no payment has that id, even if a card
    // setup does.
    const Refusal refusals[] = {
        {"not json", 400},
        {"{}", 400},
        {R"({"type":"payment_intent.succeeded"})", 400},
        {R"({"type":"payment_intent.succeeded","data":"pi_1"})", 400},
        {R"({"type":"payment_intent.succeeded","data":{"object":{"id":5}}})", 400},
        {provider_event("payment_intent.succeeded", "pi_unknown"), 404},
        // A card setup is no payment.
        {provider_event("payment_intent.succeeded", setup), 404},
    };
    const Json before = Json::parse(get_with("/v1/billing/wallet", token)->body);
    for (const Refusal& r : refusals) {
        auto refused = client_for(server)->Post("/webhooks/payments", r.body, "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, r.status) << r.body;
    }
    // None of the refused notices may leave a trace, the one with the valid setup id included.
    EXPECT_EQ(Json::parse(get_with("/v1/billing/wallet", token)->body), before);
}

TEST_F(StandinTest, the_clock_control_moves_running_research_to_its_end) {
    const std::string token = server.issue_tokens(3600).access;
    // Lists the running research as "project: report" in the order of the service's answer, so the
    // comparison below also fixes that order.
    auto active = [&] {
        Json items = Json::parse(get_with("/v1/projects/reports/active", token)->body)["items"];
        std::vector<std::string> names;
        for (const Json& item : items)
            names.push_back(item["projectName"].get<std::string>() + ": " + item["name"].get<std::string>());
        return names;
    };
    auto advance = [&](const std::string& body) {
        return client_for(server)->Post("/standin/clock/advance", body, "application/json");
    };
    EXPECT_EQ(active(), (std::vector<std::string>{"Copperline Logistics: Company deep dive",
                                                  "Copperline Logistics: Peer comparison"}));
    // The clock only moves forward: zero and negative steps are refused, and so are a quoted
    // number, a missing one and a body that is not an object.
    for (const char* bad : {R"({"seconds":0})", R"({"seconds":-5})", R"({"seconds":"60"})", R"({})", "[]"}) {
        auto refused = advance(bad);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << bad;
    }
    // Ten minutes are enough to finish both seeded runs, which is why the active list is empty
    // afterwards.
    auto moved = advance(R"({"seconds":600})");
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->status, 200);
    EXPECT_TRUE(Json::parse(moved->body)["now"].is_string());
    EXPECT_TRUE(active().empty());
}

TEST_F(StandinTest, a_project_from_the_intake_takes_its_listing_from_the_resolved_candidate) {
    const std::string token = server.issue_tokens(3600).access;
    // Each field is wrapped in an object with a value, while registryBacked stands beside the
    // fields and is a plain boolean.
    const Json candidate = {
        {"fields",
         {{"listingStatus", {{"value", "public"}}},
          {"primaryTicker", {{"value", "ACME"}}},
          {"primaryExchangeMic", {{"value", "XAMS"}}},
          {"listingCountry", {{"value", "NL"}}}}},
        {"registryBacked", true}};
    // The candidate travels inside the entity as agentOutput, next to the name and domain that the
    // project takes over directly.
    const Json body = {{"name", "Acme"}, {"kind", "company"}, {"subjectKind", "company"},
                       {"entity",
                        {{"name", "Acme"}, {"domain", "acme.example"}, {"source", "agent"}, {"agentOutput", candidate}}},
                       {"products", nullptr}, {"openingRecommendation", nullptr}};
    auto created = client_for(server)->Post("/v1/projects/create", {{"Authorization", "Bearer " + token}}, body.dump(),
                                            "application/json");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 200);
    const Json entity = Json::parse(created->body)["project"]["primaryEntity"];
    EXPECT_EQ(entity["domain"], "acme.example");
    // Compares the listing as a whole, so an extra or missing key fails too. The names change on
    // the way: primaryTicker becomes ticker, primaryExchangeMic becomes exchangeMic and
    // listingCountry becomes country.
    EXPECT_EQ(entity["listing"], (Json{{"status", "public"}, {"ticker", "ACME"}, {"exchangeMic", "XAMS"},
                                       {"country", "NL"}, {"registryBacked", true}}));
}

// Pins the variety of the seeded events, so that a screen showing them meets both complete and
// sparse ones.
TEST_F(StandinTest, the_seeded_monitor_news_covers_sources_and_their_absence) {
    const std::string token = server.issue_tokens(3600).access;
    auto listed = client_for(server)->Post("/v1/projects/monitors/list", {{"Authorization", "Bearer " + token}},
                                           R"({"uuid":"5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e01"})", "application/json");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->status, 200);
    // Only the first monitor is looked at, and the checks below depend on the order of its events.
    const Json events = Json::parse(listed->body)["items"][0]["recentEvents"];
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["citations"].size(), 3u);
    // The last of the three sources has no title key at all, which is different from an empty
    // title.
    EXPECT_FALSE(events[0]["citations"][2].contains("title"));
    EXPECT_TRUE(events[1]["citations"].empty());
    // The third event lacks both optional fields together, so a reader of these events cannot
    // count on either.
    EXPECT_FALSE(events[2].contains("confidence"));
    EXPECT_FALSE(events[2].contains("reasoning"));
}

}  // namespace
