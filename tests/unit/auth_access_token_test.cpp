// The access token for each request: refresh timing, the shared refresh, and
// the end of a session that cannot be renewed. Against the stand-in identity
// provider, whose refresh tokens rotate and are accepted once.
#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "auth/access_token.hpp"
#include "auth/auth_state.hpp"
#include "auth/records.hpp"
#include "auth/sign_in.hpp"
#include "auth_fake_app.hpp"
#include "build_settings.hpp"
#include "net/build_service_settings.hpp"
#include "net/http_client.hpp"
#include "one_shot_tls_server.hpp"
#include "platform/clock.hpp"
#include "platform/credential_store.hpp"
#include "standin/standin.hpp"

namespace vaxel {
namespace {

using testing::FakeApp;

// Each test gets its own provider and app, because gtest builds a fresh fixture for every TEST_F.
// The tests drive `get_access_token` directly and then compare four things: the returned value,
// the tokens in memory, the stored secret and the events sent.
class AccessTokenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start().has_value());
        ASSERT_TRUE(testing::answers(server.base_url(), build_service_settings().extra_ca_pem));
        // Tests read the request log by position or expect it to be empty, so it has to start
        // empty once the server is known to answer.
        server.clear_requests();
        app = make_app(server.base_url());
    }

    // Static and given the address, so a test can point an app at a server other than the
    // fixture's; the case with the held-back body does so. Identity and API calls share the one
    // base.
    static std::unique_ptr<FakeApp> make_app(const std::string& base) {
        ServiceSettings s;
        s.app_identifier = "com.vaxel.test";
        s.identity_base = s.api_base = base;
        s.client_id = VAXEL_CLIENT_ID;
        s.extra_ca_pem = build_service_settings().extra_ca_pem;
        return std::make_unique<FakeApp>(s);
    }

    // Signed in with a refresh token the stand-in knows, expiring at `expires_at`.
    StoredTokens sign_in(std::uint64_t expires_at) {
        auto pair = server.issue_tokens(3600);
        StoredTokens tokens{pair.access, pair.refresh, expires_at};
        // The same set goes into memory and into the store, so a test can later tell which of the
        // two copies a refresh changed.
        app->auth_state().tokens.value = tokens;
        EXPECT_TRUE(app->store->set("com.vaxel.test", "oauth-tokens", serialize_stored_tokens(tokens)).has_value());
        // Counts start afresh with each sign-in: the table test signs in once per case and expects
        // a grant count of exactly 1 in each case that refreshes.
        server.clear_requests();
        return tokens;
    }

    // Whether the refresh under way has reached the identity provider (it is
    // recorded on arrival, before a scripted delay), within a generous time.
    bool token_request_arrived() {
        // 1000 polls with a pause of 10 ms give the request at least ten seconds to arrive.
        for (int i = 0; i < 1000; ++i) {
            for (const auto& r : server.requests())
                if (r.path == "/oauth/token") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Refreshes, and quits once `reached` says the exchange is where the case
    // wants it; ends the process with 0 when the refresh failed with `failure`,
    // the tokens stayed, stored and in memory, and no event was sent.
    template <class Reached>
    [[noreturn]] void refresh_and_quit(Reached reached, std::string_view failure) {
        // An expiry of 0 makes the refresh due at once, so the call below is certain to go to the
        // provider.
        const StoredTokens old = sign_in(0);
        // `get_access_token` blocks this thread until the exchange ends, so the stop has to come
        // from a second one. If `reached` gives up, nothing is stopped and the checks below decide
        // the exit code.
        std::thread quit([&] {
            if (reached()) net::stop_all_requests();
        });
        auto token = get_access_token(*app);
        quit.join();
        // `!token` comes first because `error()` may be read only on a failure. The ending "sign
        // in again" marks a session that was ended, so a stopped refresh must not carry it.
        const bool kept = !token && token.error().starts_with(failure) && !token.error().ends_with("sign in again") &&
                          app->stored_secret() == serialize_stored_tokens(old) && app->auth_state().tokens.value &&
                          app->events().empty();
        std::fprintf(stderr, "%s; events: %zu\n", token ? "a token" : token.error().c_str(), app->events().size());
        // The verdict leaves the child process as its exit code, the one thing the parent
        // compares. `_Exit` also skips destructors and exit handlers, so tearing down the stopped
        // process can't change the result.
        std::_Exit(kept ? 0 : 1);
    }

    // Declared before `app`, so it is destroyed after it: the app never outlives the provider it
    // talks to.
    standin::Server server;
    std::unique_ptr<FakeApp> app;
};

// A refresh is due when `expires_at` is at most now + 60. A clock before 1970 counts as 0: at
// -5000 an expiry of 60 refreshes and 61 does not, and the renewed expiry is 0 + 3600 = 3600.
TEST_F(AccessTokenTest, refresh_is_due_within_sixty_seconds_of_expiry) {
    struct Case {
        const char* name;
        std::int64_t clock;
        std::uint64_t expires_at;
        bool refreshes;
        std::uint64_t new_expiry = 0;
    };
    const std::int64_t t = 1'700'000'000;
    const std::vector<Case> cases = {
        {"now + 60 refreshes", t, t + 60, true, t + 3600},
        {"now + 61 does not", t, t + 61, false},
        {"already expired", t, 5, true, t + 3600},
        {"clock before 1970, expiry 60", -5000, 60, true, 3600},
        {"clock before 1970, expiry 61", -5000, 61, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One app serves all the cases, so the clock, the events and both copies of the tokens are
        // set again for each; otherwise a renewed token from the case before would decide this
        // one.
        app->clock->set(c.clock);
        app->clear_events();
        const StoredTokens old = sign_in(c.expires_at);
        auto token = get_access_token(*app);
        ASSERT_TRUE(token.has_value()) << token.error();
        EXPECT_EQ(server.grant_count("refresh_token"), c.refreshes ? 1u : 0u);
        if (!c.refreshes) {
            EXPECT_EQ(*token, old.access_token);
            continue;
        }
        EXPECT_NE(*token, old.access_token);
        // A copy of the renewed set, checked against the returned token and the stored secret: a
        // refresh must leave all three in agreement.
        const StoredTokens now = *app->auth_state().tokens.value;
        EXPECT_EQ(now.access_token, *token);
        EXPECT_EQ(now.expires_at, c.new_expiry);
        EXPECT_NE(now.refresh_token, old.refresh_token) << "the stand-in rotates refresh tokens";
        EXPECT_EQ(app->stored_secret(), serialize_stored_tokens(now));
        EXPECT_TRUE(app->events().empty()) << "a successful refresh sends no event";
    }
}

TEST_F(AccessTokenTest, refresh_is_shared_by_concurrent_callers) {
    const std::uint64_t now = 1'700'000'000;
    // Ten seconds of life left is inside the sixty-second margin, so each of the eight callers
    // finds the token due.
    sign_in(now + 10);
    constexpr int callers = 8;
    // Holds the threads until all eight have arrived, so that their calls overlap instead of
    // running one after another.
    std::barrier start(callers);
    // Filled with a failure beforehand, so a slot no thread wrote would fail the checks. Each
    // thread writes its own element and the vector isn't resized, so no lock is needed.
    std::vector<Result<std::string>> results(callers, fail("not run"));
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[i] = get_access_token(*app);
        });
    }
    for (auto& thread : threads) thread.join();
    // One grant for eight callers. A second exchange with the same refresh token would be refused,
    // since the provider takes it once, and would end a session that had just been renewed.
    EXPECT_EQ(server.grant_count("refresh_token"), 1u);
    for (const auto& result : results) {
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(*result, app->auth_state().tokens.value->access_token);
    }
    EXPECT_TRUE(app->events().empty());
    EXPECT_TRUE(app->stored_secret());
}

TEST_F(AccessTokenTest, a_refresh_answer_without_refresh_token_keeps_the_old_one) {
    const StoredTokens old = sign_in(0);
    server.script("POST", "/oauth/token", {.body = R"({"access_token":"fresh","expires_in":100})"});
    auto token = get_access_token(*app);
    ASSERT_TRUE(token.has_value()) << token.error();
    EXPECT_EQ(*token, "fresh");
    // The lifetime is added to the app's clock: 1'700'000'000 + 100. The old refresh token is
    // carried over, as without it the session could not be renewed again.
    const StoredTokens expected{"fresh", old.refresh_token, 1'700'000'000 + 100};
    EXPECT_EQ(app->stored_secret(), serialize_stored_tokens(expected));
    EXPECT_EQ(app->auth_state().tokens.value->refresh_token, old.refresh_token);
    // `sign_in` emptied the log, so entry 0 is the refresh itself. The form is compared by
    // position, which fixes the order of its three fields as well as their values.
    auto form = server.requests().at(0).form();
    ASSERT_EQ(form.size(), 3u);
    EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"grant_type", "refresh_token"}));
    EXPECT_EQ(form[1], (std::pair<std::string, std::string>{"refresh_token", *old.refresh_token}));
    EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"client_id", VAXEL_CLIENT_ID}));
}

TEST_F(AccessTokenTest, sessions_that_cannot_be_renewed_end_with_a_message) {
    // No refresh token at all.
    app->auth_state().tokens.value = StoredTokens{"a", std::nullopt, 0};
    auto token = get_access_token(*app);
    EXPECT_EQ(token.error(), "Your session can't be renewed — sign in again.");
    ASSERT_EQ(app->events().size(), 1u);
    // The payload is JSON, so a plain message arrives as a quoted string.
    EXPECT_EQ(app->events()[0], (std::pair<std::string, std::string>{"auth:error",
                                                                    R"("Your session can't be renewed — sign in again.")"}));
    EXPECT_FALSE(app->auth_state().tokens.value);
    // Without a refresh token there is nothing to send, so the session ends without asking the
    // provider.
    EXPECT_EQ(server.grant_count("refresh_token"), 0u);

    // A refresh token the identity provider refuses (already used).
    app->clear_events();
    // The first call spends this refresh token. Putting `used` back into memory makes the second
    // call send it again, which the provider refuses with a 400.
    StoredTokens used = sign_in(0);
    ASSERT_TRUE(get_access_token(*app).has_value());
    app->auth_state().tokens.value = used;
    token = get_access_token(*app);
    ASSERT_FALSE(token.has_value());
    EXPECT_TRUE(token.error().starts_with("token refresh failed (token endpoint returned 400 Bad Request: {"))
        << token.error();
    EXPECT_TRUE(token.error().ends_with("}) — sign in again"));
    ASSERT_EQ(app->events().size(), 1u);
    // The event has a short text for the user, while the caller's error keeps the status and body
    // of the answer.
    EXPECT_EQ(app->events()[0].second, R"("Your session expired — sign in again.")");
    EXPECT_FALSE(app->stored_secret());
    EXPECT_FALSE(app->auth_state().tokens.value);
    // Memory and store were both cleared, so the next call has no tokens to fall back on and no
    // second event is needed to explain it.
    EXPECT_EQ(get_access_token(*app).error(), "not signed in");
}

TEST_F(AccessTokenTest, a_refresh_while_the_network_is_down_ends_the_session) {
    sign_in(0);
    const std::string base = server.base_url();
    server.stop();
    auto token = get_access_token(*app);
    ASSERT_FALSE(token.has_value());
    // A provider that can't be reached ends the session just as a refusal does: the error asks for
    // a new sign-in and the stored tokens go. Only a refresh stopped by quitting is treated
    // differently.
    EXPECT_EQ(token.error(), "token refresh failed (token request failed: error sending request for url (" + base +
                                 "/oauth/token)) — sign in again");
    EXPECT_FALSE(app->stored_secret());
    ASSERT_EQ(app->events().size(), 1u);
    EXPECT_EQ(app->events()[0].second, R"("Your session expired — sign in again.")");
}

// Quitting stops every request of the process for good, so each case runs in a
// child process of its own: before the provider's answer has begun, and once
// its head has arrived with the body held back. A stopped refresh says nothing
// about the tokens: they stay, and the session goes on at the next start.
TEST_F(AccessTokenTest, quitting_during_a_refresh_keeps_the_tokens) {
    // In this style the child runs the test program again and enters this test from the start,
    // with its own `SetUp` and server. A plain fork would copy only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            server.script("POST", "/oauth/token", {.body = R"({"access_token":"late"})", .delay = std::chrono::seconds(5)});
            refresh_and_quit([&] { return token_request_arrived(); }, "token refresh failed (token request failed: ");
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            testing::OneShotTlsServer provider({{.bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                          "Content-Length: 64\r\n\r\n{\"access_token\":\"la",
                                                 .clean = false,
                                                 .held = true}});
            app = make_app(provider.base_url());
            refresh_and_quit([&] { return provider.held_answer_delivered(std::chrono::seconds(10)); },
                             "token refresh failed (token response parse failed: ");
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AccessTokenTest, a_refresh_that_cannot_be_saved_keeps_the_new_tokens_in_memory) {
    // The provider accepts each refresh token once: forgetting the renewed set
    // would send a spent token next time and end the session.
    const StoredTokens old = sign_in(0);
    // Set only after `sign_in`, whose own write to the store has to succeed.
    app->store->set_failure =
        platform::CredentialError{platform::CredentialError::Kind::Other, "Cannot create an item in a locked collection"};
    auto token = get_access_token(*app);
    // The call reports the failed save although the provider did renew the tokens.
    EXPECT_EQ(token.error(), "keychain: Cannot create an item in a locked collection");
    EXPECT_TRUE(app->events().empty());
    const StoredTokens renewed = *app->auth_state().tokens.value;
    EXPECT_NE(renewed.access_token, old.access_token);
    EXPECT_EQ(app->stored_secret(), serialize_stored_tokens(old)) << "only the stored copy is stale";

    // The next call uses the renewed set without another refresh.
    app->store->set_failure.reset();
    auto next = get_access_token(*app);
    ASSERT_TRUE(next.has_value()) << next.error();
    EXPECT_EQ(*next, renewed.access_token);
    EXPECT_EQ(server.grant_count("refresh_token"), 1u);
}

TEST_F(AccessTokenTest, a_refresh_under_way_at_sign_out_or_a_new_sign_in_stores_nothing) {
    struct Case {
        const char* name;
        bool signs_in_again;
    };
    // Both cases expect "not signed in" from the old call, even when a new session exists by then:
    // the late answer belongs to neither.
    for (const Case c : {Case{"sign-out", false}, Case{"a new sign-in", true}}) {
        SCOPED_TRACE(c.name);
        app = make_app(server.base_url());
        sign_in(0);
        server.script("POST", "/oauth/token",
                      {.body = R"({"access_token":"late","refresh_token":"late-r","expires_in":3600})",
                       .delay = std::chrono::milliseconds(300)});
        std::thread refresh([&] { EXPECT_EQ(get_access_token(*app).error(), "not signed in"); });
        // Signing out before the request has arrived could leave the refresh with no tokens to
        // begin with. The call would then fail with the same text and the case would prove
        // nothing.
        ASSERT_TRUE(token_request_arrived());
        ASSERT_TRUE(sign_out(*app).has_value());
        const StoredTokens fresh{"new-session", "new-r", 1'700'000'000 + 3600};
        if (c.signs_in_again) {
            // The refresh thread uses the same state, so the new session number and its tokens are
            // put in place under the mutex, as one change.
            std::lock_guard lock(app->auth_state().tokens.mutex);
            ++app->auth_state().tokens.session;
            app->auth_state().tokens.value = fresh;
            ASSERT_TRUE(app->store->set("com.vaxel.test", "oauth-tokens", serialize_stored_tokens(fresh)).has_value());
        }
        refresh.join();
        if (c.signs_in_again) {
            EXPECT_EQ(app->auth_state().tokens.value->access_token, "new-session");
            EXPECT_EQ(app->stored_secret(), serialize_stored_tokens(fresh));
        } else {
            EXPECT_FALSE(app->auth_state().tokens.value);
            EXPECT_FALSE(app->stored_secret());
        }
        // Other events may be sent here; only `auth:error` would wrongly tell the user that the
        // session had failed.
        for (const auto& [name, payload] : app->events()) EXPECT_NE(name, "auth:error") << payload;
    }
}

TEST_F(AccessTokenTest, a_failed_refresh_after_sign_out_ends_no_later_session) {
    sign_in(0);
    // With no sign-out in between, a 400 would clear the tokens and send `auth:error`. Here it
    // answers for a session that is already over, so it must not touch the one that followed.
    server.script("POST", "/oauth/token", {.status = 400, .body = "{}", .delay = std::chrono::milliseconds(300)});
    std::thread refresh([&] { EXPECT_FALSE(get_access_token(*app).has_value()); });
    ASSERT_TRUE(token_request_arrived());
    ASSERT_TRUE(sign_out(*app).has_value());
    const StoredTokens fresh{"new-session", "new-r", 1'700'000'000 + 3600};
    {
        std::lock_guard lock(app->auth_state().tokens.mutex);
        ++app->auth_state().tokens.session;
        app->auth_state().tokens.value = fresh;
    }
    refresh.join();
    EXPECT_EQ(app->auth_state().tokens.value->access_token, "new-session");
    for (const auto& [name, payload] : app->events()) EXPECT_NE(name, "auth:error") << payload;
}

TEST_F(AccessTokenTest, stored_tokens_serve_the_call_without_filling_the_slot) {
    EXPECT_EQ(get_access_token(*app).error(), "not signed in");
    EXPECT_TRUE(server.requests().empty());

    // Valid for another hour, so the stored token can be handed out as it is, with no refresh.
    StoredTokens tokens{"from-store", "r", 1'700'000'000 + 3600};
    ASSERT_TRUE(app->store->set("com.vaxel.test", "oauth-tokens", serialize_stored_tokens(tokens)).has_value());
    auto token = get_access_token(*app);
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(*token, "from-store");
    EXPECT_FALSE(app->auth_state().tokens.value);
}

TEST(TokenRequest, a_missing_lifetime_counts_as_an_hour) {
    standin::Server server;
    ASSERT_TRUE(server.start().has_value());
        ASSERT_TRUE(testing::answers(server.base_url(), build_service_settings().extra_ca_pem));
        server.clear_requests();
    ServiceSettings s;
    s.identity_base = server.base_url();
    s.extra_ca_pem = build_service_settings().extra_ca_pem;
    // The clock stands at 1000, so an answer without `expires_in` gives 1000 + 3600 = 4600.
    FakeApp app(s, 1000);
    server.script("POST", "/oauth/token", {.body = R"({"access_token":"a"})"});
    auto tokens = request_tokens(app, auth_config(s), {{"grant_type", "refresh_token"}});
    ASSERT_TRUE(tokens.has_value()) << tokens.error();
    EXPECT_EQ(tokens->expires_at, 4600u);
    // `request_tokens` reports just what the answer held. Keeping the old refresh token is a
    // matter for the refresh built on top of it.
    EXPECT_FALSE(tokens->refresh_token);

    // A lifetime that would pass the 64-bit range stops at its end.
    server.script("POST", "/oauth/token", {.body = R"({"access_token":"a","expires_in":18446744073709551615})"});
    tokens = request_tokens(app, auth_config(s), {{"grant_type", "refresh_token"}});
    ASSERT_TRUE(tokens.has_value());
    // Plain unsigned addition of 1000 would wrap round to 999, an expiry long past, and the token
    // would be refreshed on each use.
    EXPECT_EQ(tokens->expires_at, 18446744073709551615ull);
}

TEST(TokenRequest, an_error_answer_cut_without_the_close_down_keeps_its_status_and_body) {
    // There is no Content-Length, so only the end of the connection marks the end of the body.
    // Without the TLS close-down the client can't tell a full body from a cut one, yet the error
    // must still show what arrived.
    testing::OneShotTlsServer server(
        "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
        R"({"error":"invalid_grant"})",
        false);
    ServiceSettings s;
    s.identity_base = server.base_url();
    s.extra_ca_pem = build_service_settings().extra_ca_pem;
    FakeApp app(s);
    auto tokens = request_tokens(app, auth_config(s), {{"grant_type", "refresh_token"}});
    ASSERT_FALSE(tokens.has_value());
    EXPECT_EQ(tokens.error(), R"(token endpoint returned 400 Bad Request: {"error":"invalid_grant"})");
}

}  // namespace
}  // namespace vaxel
