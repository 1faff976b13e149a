// Browser sign-in: the authorize URL, the callback's checks, the code
// exchange against the stand-in identity provider, status and sign-out.
#include <gtest/gtest.h>

#include "auth/auth_state.hpp"
#include "auth/pkce.hpp"
#include "auth/records.hpp"
#include "auth/sign_in.hpp"
#include "auth/token_store.hpp"
#include "auth_fake_app.hpp"
#include "build_settings.hpp"
#include "net/build_service_settings.hpp"
#include "net/form_urlencoded.hpp"
#include "net/http_client.hpp"
#include "platform/credential_store.hpp"
#include "platform/opener.hpp"
#include "standin/standin.hpp"

namespace vaxel {
namespace {

using testing::FakeApp;

// Settings for tests that never reach a server: .test is a reserved top-level domain. The literal
// client id lets the authorize URL be compared as fixed text; the server-backed fixture below
// replaces it along with both bases.
ServiceSettings offline_settings() {
    ServiceSettings s;
    s.app_identifier = "com.vaxel.test";
    s.identity_base = "https://id.test";
    s.api_base = "https://api.test";
    s.client_id = "Client1234567890";
    s.site_url = "https://site.test";
    return s;
}

// Copies the slot under its own mutex. The copy stays valid when a later attempt replaces the
// slot, which lets a test compare two attempts.
std::optional<PendingSignIn> pending_of(FakeApp& app) {
    std::lock_guard lock(app.auth_state().pending.mutex);
    return app.auth_state().pending.value;
}

// Accepts the URL-safe base64 alphabet without the padding sign. An empty string passes too, so
// callers check the length separately.
bool url_safe(const std::string& text) {
    return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
           std::string::npos;
}

TEST(PkceChallenge, is_the_url_safe_digest_of_the_verifier_text) {
    // Computed independently: printf %s VERIFIER | openssl dgst -sha256 -binary | base64, made URL-safe.
    EXPECT_EQ(code_challenge_s256("dBjftJeZ4CVP-mJ92K9qAVX7cGHDDgbA8Z9P7-uLNDo"),
              "z09DJdqDI8ILy7gfB8pGPqDZPeOj1_b7OtpAi2iMlBc");
    // Bytes picked to reach both characters that differ from plain base64. 0xfb alone splits into
    // 111110 and 11 padded to 110000, values 62 and 48, hence "-w"; adding 0xff gives 62, 63 and
    // 60, hence "-_8". Lengths 1 to 4 cover each kind of ending, and none may add "=".
    const unsigned char bytes[] = {0xfb, 0xff, 0xfe, 0x00};
    EXPECT_EQ(base64_url_encode(std::span(bytes, 1)), "-w");
    EXPECT_EQ(base64_url_encode(std::span(bytes, 2)), "-_8");
    EXPECT_EQ(base64_url_encode(std::span(bytes, 3)), "-__-");
    EXPECT_EQ(base64_url_encode(std::span(bytes, 4)), "-__-AA");
}

TEST(StartSignIn, opens_the_exact_authorize_url_and_remembers_the_attempt) {
    FakeApp app(offline_settings());
    ASSERT_TRUE(start_sign_in(app).has_value());
    auto first = pending_of(app);
    ASSERT_TRUE(first);
    // Unpadded base64 carries 6 bits a character, so 43 characters is the length for 32 bytes (256
    // bits) and 22 the length for 16 bytes (128 bits).
    EXPECT_EQ(first->code_verifier.size(), 43u);
    EXPECT_EQ(first->state.size(), 22u);
    EXPECT_TRUE(url_safe(first->code_verifier));
    EXPECT_TRUE(url_safe(first->state));
    ASSERT_EQ(app.opener->urls.size(), 1u);
    // The whole string is compared, so parameter order and encoding are pinned: spaces become "+",
    // and ":" and "/" are percent-encoded. State and challenge are worked out from the remembered
    // attempt, which ties the URL to the record that the callback will be checked against. The
    // verifier itself must not appear, only its digest.
    EXPECT_EQ(app.opener->urls[0],
              "https://id.test/oauth/authorize?response_type=code&client_id=Client1234567890"
              "&redirect_uri=vaxel%3A%2F%2Fauth%2Fcallback&scope=email+profile+user%3Aorg%3Aread+offline_access"
              "&state=" + first->state + "&code_challenge=" + code_challenge_s256(first->code_verifier) +
                  "&code_challenge_method=S256");

    // A second start replaces the first attempt, and both values must be new.
    ASSERT_TRUE(start_sign_in(app).has_value());
    auto second = pending_of(app);
    ASSERT_TRUE(second);
    EXPECT_NE(second->code_verifier, first->code_verifier);
    EXPECT_NE(second->state, first->state);
    // The closing "&" makes the match cover the full state value and not just the beginning of a
    // longer one.
    EXPECT_NE(app.opener->urls[1].find("state=" + second->state + "&"), std::string::npos);
}

TEST(StartSignIn, a_browser_that_cannot_open_fails_but_keeps_the_attempt) {
    FakeApp app(offline_settings());
    // Stays in force for each open until it is reset below, so sign-up fails the same way.
    app.opener->failure = "no handler for https";
    auto started = start_sign_in(app);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), "could not open browser: no handler for https");
    // The attempt outlives the failed open, so a callback carrying its state would still find
    // something pending.
    EXPECT_TRUE(pending_of(app));

    EXPECT_EQ(open_sign_up(app).error(), "could not open browser: no handler for https");
    app.opener->failure.reset();
    EXPECT_TRUE(open_sign_up(app).has_value());
    EXPECT_TRUE(open_help(app).has_value());
    EXPECT_EQ(app.opener->urls.back(), "https://site.test");
    // Counted from the end because the opener records refused URLs too. The list holds the
    // authorize URL, the refused sign-up, the sign-up that worked and the site itself, so size
    // minus 2 is the sign-up that worked.
    EXPECT_EQ(app.opener->urls[app.opener->urls.size() - 2], "https://site.test/sign-up");
}

// Each row gets a new app, feeds it one URL and looks at three results: the event sent, whether
// the attempt is still pending, and whether an exchange was queued.
TEST(SignInCallback, checks_run_in_order) {
    struct Case {
        const char* name;
        std::optional<std::string> pending_state;
        std::string url;
        std::optional<std::string> event;  // the "auth:error" text, none: no event
        bool pending_after;
        bool exchange_started;
    };
    // A URL with another scheme or host, or one that arrives with nothing pending, is dropped in
    // silence. An error parameter is handled before the code, but is reported only if its state
    // matches. Declined and incomplete callbacks keep the attempt; a state mismatch reports and
    // clears it, so the right callback can no longer finish that attempt. "state=" counts as
    // present and therefore as a mismatch, not as missing. The scheme matches in any case, the
    // host only in lower case, and the path is not checked.
    const std::vector<Case> cases = {
        {"declined while pending, state matches", "S1", "vaxel://auth/callback?error=access_denied&state=S1",
         "sign-in was declined: access_denied", true, false},
        {"declined value decoded, code too", "S1", "vaxel://auth/callback?code=c&error=access+denied%21&state=S1",
         "sign-in was declined: access denied!", true, false},
        {"empty error value", "S1", "vaxel://auth/callback?error=&state=S1", "sign-in was declined: ", true, false},
        {"error with another state is ignored", "S1", "vaxel://auth/callback?error=access_denied&state=S2",
         std::nullopt, true, false},
        {"error without state is ignored", "S1", "vaxel://auth/callback?error=access_denied", std::nullopt, true,
         false},
        {"error with nothing pending is ignored", std::nullopt, "vaxel://auth/callback?error=access_denied&state=S1",
         std::nullopt, false, false},
        {"missing state", "S1", "vaxel://auth/callback?code=c", "sign-in callback was missing code or state", true,
         false},
        {"missing code", "S1", "vaxel://auth/callback?state=S1", "sign-in callback was missing code or state", true,
         false},
        {"host AUTH", "S1", "vaxel://AUTH/callback?code=c&state=S1", std::nullopt, true, false},
        {"another host", "S1", "vaxel://open/callback?code=c&state=S1", std::nullopt, true, false},
        {"no host", "S1", "vaxel:callback?code=c&state=S1", std::nullopt, true, false},
        {"wrong scheme", "S1", "https://auth/callback?code=c&state=S1", std::nullopt, true, false},
        {"not a URL", "S1", "::nonsense", std::nullopt, true, false},
        {"nothing pending: a stray link says nothing", std::nullopt, "vaxel://auth/callback?code=c&state=S1",
         std::nullopt, false, false},
        {"nothing pending, code and state missing", std::nullopt, "vaxel://auth/x", std::nullopt, false, false},
        {"state mismatch", "S1", "vaxel://auth/callback?code=c&state=S2",
         "sign-in callback failed a security check (state mismatch)", false, false},
        {"empty state counts as present and differs", "S1", "vaxel://auth/callback?code=c&state=",
         "sign-in callback failed a security check (state mismatch)", false, false},
        {"success", "S1", "vaxel://auth/callback?code=c&state=S1", std::nullopt, false, true},
        {"scheme in capitals", "S1", "VAXEL://auth/callback?code=c&state=S1", std::nullopt, false, true},
        {"another path under auth", "S1", "vaxel://auth/elsewhere?state=S1&code=c", std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeApp app(offline_settings());
        // Filled directly, without start_sign_in, so that the state is known. The verifier text
        // does not matter, because no exchange is run here.
        if (c.pending_state) app.auth_state().pending.value = PendingSignIn{"verifier", *c.pending_state};
        handle_sign_in_callback(app, c.url);
        auto events = app.events();
        if (c.event) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].first, "auth:error");
            // The payload is a bare JSON string, so the recorded text includes its quotes and
            // escapes.
            EXPECT_EQ(events[0].second, compact(Json(*c.event)));
        } else {
            EXPECT_TRUE(events.empty());
        }
        EXPECT_EQ(pending_of(app).has_value(), c.pending_after);
        // The exchange is only counted. Its task stays in the queue, so nothing is sent to the
        // made-up host.
        EXPECT_EQ(app.pending_tasks(), c.exchange_started ? 1u : 0u);
    }
}

// The whole road against the stand-in identity provider.
class SignInRoad : public ::testing::Test {
protected:
    // The order matters: the server must be started and answering before its address goes into the
    // settings, and the app is built from those settings last. A fatal failure here keeps the test
    // body from running.
    void SetUp() override {
        ASSERT_TRUE(server.start().has_value());
        ASSERT_TRUE(testing::answers(server.base_url(), build_service_settings().extra_ca_pem));
        // The probe above is a request as well; clearing it leaves only what the test itself
        // causes.
        server.clear_requests();
        ServiceSettings s = offline_settings();
        s.identity_base = s.api_base = server.base_url();
        s.client_id = VAXEL_CLIENT_ID;
        s.extra_ca_pem = build_service_settings().extra_ca_pem;
        app = std::make_unique<FakeApp>(s);
    }

    // What the browser does: load the authorize URL and follow it to the callback.
    std::string browse_to_callback() {
        // Expects exactly one URL, so a test that signs in repeatedly must clear the opener's list
        // between rounds. These are EXPECT checks because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(app->opener->urls.size(), 1u);
        // Redirects are not followed, since the target is a vaxel: address that an HTTP client
        // cannot load; the address is taken from the Location header.
        auto answer = net::http_send({.url = app->opener->urls.back(),
                                      .follow_redirects = false,
                                      .extra_root_pem = app->settings().extra_ca_pem});
        EXPECT_TRUE(answer.has_value());
        if (!answer) return {};
        // Integer division keeps the first digit, so 302 and 303 both count as a redirect. Without
        // a Location header the result is an empty string.
        EXPECT_EQ(answer->status / 100, 3);
        return std::string(net::find_header(answer->headers, "location").value_or(""));
    }

    standin::Server server;
    // Declared after the server and so destroyed before it.
    std::unique_ptr<FakeApp> app;
};

TEST_F(SignInRoad, code_exchange_stores_caches_and_announces_the_new_tokens) {
    // A profile left from an earlier account, so that its removal can be seen after the exchange.
    app->auth_state().profile.value = UserProfile{"Previous Person", "prev@example.com", std::nullopt};
    ASSERT_TRUE(start_sign_in(*app).has_value());
    // Taken now because handling the callback empties the pending slot, and the token request is
    // checked against it at the end.
    const std::string verifier = pending_of(*app)->code_verifier;
    const std::string callback = browse_to_callback();
    ASSERT_TRUE(callback.starts_with("vaxel://auth/callback?")) << callback;

    handle_sign_in_callback(*app, callback);
    // The callback only queues the exchange; tokens and events come when the task runs.
    EXPECT_TRUE(app->events().empty());
    ASSERT_EQ(app->run_tasks(), 1u);

    // The fake clock's default time. The announced expiry is absolute: 1'700'000'000 + 3600 =
    // 1'700'003'600.
    const std::uint64_t now = 1'700'000'000;
    auto events = app->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "auth:changed");
    EXPECT_EQ(events[0].second, R"({"signedIn":true,"expiresAt":)" + std::to_string(now + 3600) + "}");
    EXPECT_EQ(app->focus_requests, 1);
    EXPECT_FALSE(app->auth_state().profile.value) << "a new account must not see the previous profile";
    ASSERT_TRUE(app->auth_state().tokens.value);
    auto stored = app->stored_secret();
    ASSERT_TRUE(stored);
    // The stored text must be exactly the serialized form of the cached tokens, so store and
    // memory cannot disagree.
    EXPECT_EQ(*stored, serialize_stored_tokens(*app->auth_state().tokens.value));
    EXPECT_TRUE(app->auth_state().tokens.value->refresh_token);

    // The token request: a public client's form, in order.
    auto requests = server.requests();
    // Looked up by path, because loading the authorize URL also reached this server.
    auto grant = std::find_if(requests.begin(), requests.end(), [](auto& r) { return r.path == "/oauth/token"; });
    ASSERT_NE(grant, requests.end());
    EXPECT_EQ(grant->header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(grant->header("Authorization"), "");
    auto form = grant->form();
    // The field count rules out extras such as a client secret. The value of "code" is the
    // server's choice, so only its name is checked; the verifier must be the one whose digest went
    // into the authorize URL.
    ASSERT_EQ(form.size(), 5u);
    EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"grant_type", "authorization_code"}));
    EXPECT_EQ(form[1].first, "code");
    EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"redirect_uri", "vaxel://auth/callback"}));
    EXPECT_EQ(form[3], (std::pair<std::string, std::string>{"client_id", VAXEL_CLIENT_ID}));
    EXPECT_EQ(form[4], (std::pair<std::string, std::string>{"code_verifier", verifier}));

    // A reloaded callback page finds nothing pending and changes nothing.
    app->clear_events();
    handle_sign_in_callback(*app, callback);
    EXPECT_TRUE(app->events().empty());
    EXPECT_TRUE(app->auth_state().tokens.value);

    // Sign-out empties the store and every slot, and says so.
    app->clear_events();
    // The callback already emptied this slot, so it is filled again to show that sign-out clears
    // it.
    app->auth_state().pending.value = PendingSignIn{"v", "s"};
    sign_out(*app);
    EXPECT_FALSE(app->stored_secret());
    EXPECT_FALSE(app->auth_state().tokens.value);
    EXPECT_FALSE(app->auth_state().pending.value);
    ASSERT_EQ(app->events().size(), 1u);
    EXPECT_EQ(app->events()[0], (std::pair<std::string, std::string>{"auth:changed", R"({"signedIn":false,"expiresAt":null})"}));
}

// All rows share one app and one server, so the state that a row depends on is set again at the
// top of the loop.
TEST_F(SignInRoad, exchange_failures_reach_the_page_and_store_nothing) {
    struct Case {
        const char* name;
        std::optional<standin::ScriptedResponse> token_answer;
        std::optional<platform::CredentialError> store_failure;
        std::string event;
    };
    // The 400 body has odd spacing on purpose: it must be passed on as received, not parsed and
    // written again. Both unreadable 2xx answers give the same general message. In the last row
    // the exchange itself works and only saving fails, which shows that tokens are not cached
    // unless they were stored.
    const std::vector<Case> cases = {
        {"400 with a JSON body, byte for byte",
         standin::ScriptedResponse{.status = 400, .body = "{ \"error\" : \"invalid_grant\" }"}, std::nullopt,
         "token endpoint returned 400 Bad Request: { \"error\" : \"invalid_grant\" }"},
        {"2xx without access_token", standin::ScriptedResponse{.status = 200, .body = R"({"expires_in":5})"},
         std::nullopt, "token response parse failed: error decoding response body"},
        {"2xx not JSON", standin::ScriptedResponse{.status = 200, .content_type = "text/html", .body = "<p>"},
         std::nullopt, "token response parse failed: error decoding response body"},
        {"the store refuses", std::nullopt,
         platform::CredentialError{platform::CredentialError::Kind::Unreachable, "Cannot create an item in a locked collection"},
         "keychain: Cannot create an item in a locked collection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->auth_state().tokens.value.reset();
        app->clear_events();
        // browse_to_callback expects a single URL in this list.
        app->opener->urls.clear();
        // Assigned in each row, so a row without a store failure also clears one set before it.
        app->store->set_failure = c.store_failure;
        // The store row scripts nothing and needs the server's ordinary token answer, so the
        // earlier scripted answers must be used up by then.
        if (c.token_answer) server.script("POST", "/oauth/token", *c.token_answer);
        ASSERT_TRUE(start_sign_in(*app).has_value());
        handle_sign_in_callback(*app, browse_to_callback());
        ASSERT_EQ(app->run_tasks(), 1u);
        auto events = app->events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].first, "auth:error");
        EXPECT_EQ(events[0].second, compact(Json(c.event)));
        EXPECT_FALSE(app->auth_state().tokens.value);
        EXPECT_FALSE(app->stored_secret());
        // This counter is not reset between rows, so zero means that no failure so far has raised
        // the window.
        EXPECT_EQ(app->focus_requests, 0);
    }
}

TEST(AuthStatusReport, reads_the_slot_or_else_the_store_without_caching_it) {
    FakeApp app(offline_settings());
    EXPECT_EQ(serialize_auth_status(auth_status(app)), R"({"signedIn":false,"expiresAt":null})");

    // Saving writes to the store alone. The status is then read from there, and the slot must
    // still be empty afterwards.
    ASSERT_TRUE(save_stored_tokens(app, StoredTokens{"a", std::nullopt, 5}).has_value());
    EXPECT_EQ(serialize_auth_status(auth_status(app)), R"({"signedIn":true,"expiresAt":5})");
    EXPECT_FALSE(app.auth_state().tokens.value);

    // The store still holds expiry 5, so a 9 in the answer shows that the slot wins.
    app.auth_state().tokens.value = StoredTokens{"b", "r", 9};
    EXPECT_EQ(serialize_auth_status(auth_status(app)), R"({"signedIn":true,"expiresAt":9})");

    // An entry that does not read counts as none and stays in the store.
    app.auth_state().tokens.value.reset();
    // Replaces the good entry with one that lacks expires_at, which the strict reader refuses.
    ASSERT_TRUE(app.store->set("com.vaxel.test", "oauth-tokens", R"({"access_token":"a"})").has_value());
    EXPECT_EQ(serialize_auth_status(auth_status(app)), R"({"signedIn":false,"expiresAt":null})");
    EXPECT_EQ(app.stored_secret(), R"({"access_token":"a"})");

    // Signing out while signed out still tells the page.
    EXPECT_TRUE(sign_out(app).has_value());
    // The first call already removed the entry, so this one meets NoEntry in the store. That
    // counts as success, and a second event is sent all the same.
    EXPECT_TRUE(sign_out(app).has_value());
    auto events = app.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].second, R"({"signedIn":false,"expiresAt":null})");
}

TEST(SignOut, a_store_that_cannot_delete_empties_memory_and_says_so) {
    FakeApp app(offline_settings());
    const StoredTokens tokens{"a", "r", 5};
    app.auth_state().tokens.value = tokens;
    ASSERT_TRUE(save_stored_tokens(app, tokens).has_value());
    // Unreachable, unlike NoEntry, is a real failure and is returned to the caller. The fake gives
    // up before erasing, so the entry stays in the store while the memory slot is emptied.
    app.store->remove_failure =
        platform::CredentialError{platform::CredentialError::Kind::Unreachable, "Cannot delete an item in a locked collection"};
    auto out = sign_out(app);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error(), "keychain: Cannot delete an item in a locked collection");
    EXPECT_FALSE(app.auth_state().tokens.value);
    ASSERT_EQ(app.events().size(), 1u);
    // The page is told of the change even though the call itself returns an error.
    EXPECT_EQ(app.events()[0].first, "auth:changed");
}

}  // namespace
}  // namespace vaxel
