// The sign-in records: the two strict readers, the stored text and the status text.
#include <gtest/gtest.h>

#include "auth/auth_config.hpp"
#include "auth/auth_state.hpp"
#include "auth/records.hpp"

namespace vaxel {
namespace {

// One input for the stored-token reader; name only labels the trace when a row fails.
struct StoredCase {
    const char* name;
    std::string text;
    std::optional<StoredTokens> expected;  // none: the read fails
};

TEST(StoredTokensReader, accepts_and_refuses_by_the_strict_rules) {
    const std::vector<StoredCase> cases = {
        {"object", R"({"access_token":"a","refresh_token":"r","expires_at":5})", StoredTokens{"a", "r", 5}},
        {"any order, whitespace around", " \t\r\n{\"expires_at\":0,\"access_token\":\"a\"}\n ", StoredTokens{"a", {}, 0}},
        {"refresh null", R"({"access_token":"a","refresh_token":null,"expires_at":7})", StoredTokens{"a", {}, 7}},
        {"unknown members dropped, nested too",
         R"({"scope":"x","access_token":"a","extra":{"k":[1,{"expires_at":"no"}]},"expires_at":1})",
         StoredTokens{"a", {}, 1}},
        {"largest count", R"({"access_token":"a","expires_at":18446744073709551615})",
         StoredTokens{"a", {}, 18446744073709551615ull}},
        {"escaped name matches", R"({"access\u005ftoken":"a","expires_at":1})", StoredTokens{"a", {}, 1}},
        {"array form", R"(["a",null,9])", StoredTokens{"a", {}, 9}},
        {"array form with refresh", R"(["a","r",9])", StoredTokens{"a", "r", 9}},
        {"missing expires_at", R"({"access_token":"a"})", std::nullopt},
        {"missing access_token", R"({"expires_at":1})", std::nullopt},
        {"duplicate known member", R"({"access_token":"a","access_token":"a","expires_at":1})", std::nullopt},
        {"duplicate after null", R"({"access_token":"a","refresh_token":null,"refresh_token":"r","expires_at":1})",
         std::nullopt},
        {"names are case-sensitive", R"({"Access_Token":"a","expires_at":1})", std::nullopt},
        {"negative", R"({"access_token":"a","expires_at":-1})", std::nullopt},
        {"fraction", R"({"access_token":"a","expires_at":1.0})", std::nullopt},
        {"exponent", R"({"access_token":"a","expires_at":1e3})", std::nullopt},
        {"above 64 bits", R"({"access_token":"a","expires_at":18446744073709551616})", std::nullopt},
        {"digits in a string", R"({"access_token":"a","expires_at":"5"})", std::nullopt},
        {"boolean", R"({"access_token":"a","expires_at":true})", std::nullopt},
        {"expires_at null", R"({"access_token":"a","expires_at":null})", std::nullopt},
        {"access_token a number", R"({"access_token":1,"expires_at":1})", std::nullopt},
        {"access_token an object", R"({"access_token":{},"expires_at":1})", std::nullopt},
        {"refresh a number", R"({"access_token":"a","refresh_token":3,"expires_at":1})", std::nullopt},
        {"two elements", R"(["a",null])", std::nullopt},
        {"four elements", R"(["a",null,1,2])", std::nullopt},
        {"trailing comma in array", R"(["a",null,1,])", std::nullopt},
        {"trailing comma in object", R"({"access_token":"a","expires_at":1,})", std::nullopt},
        {"nested array element", R"(["a",[],1])", std::nullopt},
        {"a string", R"("a")", std::nullopt},
        {"a number", "5", std::nullopt},
        {"null", "null", std::nullopt},
        {"trailing content", R"({"access_token":"a","expires_at":1} x)", std::nullopt},
        {"two values", R"({"access_token":"a","expires_at":1}{})", std::nullopt},
        {"empty", "", std::nullopt},
        {"not UTF-8", "{\"access_token\":\"\xff\",\"expires_at\":1}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = deserialize_stored_tokens(c.text);
        // The reader's error text is asked for only when the read failed, since error() may not be
        // called on a result that holds a value.
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << (read ? "" : read.error());
        // A refused row ends here: past the assertion above, a failed read also means that
        // expected is empty and must not be dereferenced.
        if (!read) continue;
        EXPECT_EQ(read->access_token, c.expected->access_token);
        EXPECT_EQ(read->refresh_token, c.expected->refresh_token);
        EXPECT_EQ(read->expires_at, c.expected->expires_at);
    }
}

// Here the refresh token and the lifetime may both be missing, while a stored record must have its
// expiry.
TEST(TokenResponseReader, needs_only_the_access_token) {
    // The last two fields default to none, so refused rows and plain ones can stop after ok.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::optional<std::string> refresh = {};
        std::optional<std::uint64_t> expires_in = {};
    };
    // Optional does not mean lenient: expires_in may be absent or null, but 3600.5 and "3600" fail
    // the whole read instead of counting as none. The array form still needs all three places, so
    // ["a"] is refused although an object with only access_token is accepted.
    const std::vector<Case> cases = {
        {"just the token", R"({"access_token":"a"})", true},
        {"everything, extra members ignored",
         R"({"token_type":"bearer","access_token":"a","id_token":"x.y.z","refresh_token":"r","expires_in":3600,"scope":"s"})",
         true, "r", 3600},
        {"nulls", R"({"access_token":"a","refresh_token":null,"expires_in":null})", true},
        {"array form", R"(["a","r",60])", true, "r", 60},
        {"array form needs three", R"(["a"])", false},
        {"expires_in a fraction", R"({"access_token":"a","expires_in":3600.5})", false},
        {"expires_in a string", R"({"access_token":"a","expires_in":"3600"})", false},
        {"repeated access_token, same value", R"({"access_token":"a","access_token":"a"})", false},
        {"no access_token", R"({"refresh_token":"r"})", false},
        {"not JSON", "<html>oops</html>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = deserialize_token_response(c.text);
        ASSERT_EQ(read.has_value(), c.ok);
        if (!read) continue;
        // Each accepted row uses "a" as its access token, so the table needs no column for it.
        EXPECT_EQ(read->access_token, "a");
        EXPECT_EQ(read->refresh_token, c.refresh);
        EXPECT_EQ(read->expires_in, c.expires_in);
    }
}

// Checks writer and reader against the same literal text, so a matching mistake in both would not
// cancel out as it could in a plain round trip.
TEST(StoredTokensText, is_exact_and_round_trips_every_escaping_class) {
    struct Case {
        StoredTokens tokens;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"abc", "def", 1700000000}, R"({"access_token":"abc","refresh_token":"def","expires_at":1700000000})"},
        {{"abc", std::nullopt, 0}, R"({"access_token":"abc","refresh_token":null,"expires_at":0})"},
        {{"q\"b\\s", "x", 1}, R"({"access_token":"q\"b\\s","refresh_token":"x","expires_at":1})"},
        {{"\b\t\n\f\r", std::nullopt, 2}, R"({"access_token":"\b\t\n\f\r","refresh_token":null,"expires_at":2})"},
        {{std::string("\x00\x01\x1f", 3), std::nullopt, 3},
         R"({"access_token":"\u0000\u0001\u001f","refresh_token":null,"expires_at":3})"},
        {{"a/b\x7f", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 4},
         "{\"access_token\":\"a/b\x7f\",\"refresh_token\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\",\"expires_at\":4}"},
        {{"a", "r", 18446744073709551615ull}, R"({"access_token":"a","refresh_token":"r","expires_at":18446744073709551615})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(serialize_stored_tokens(c.tokens), c.text);
        auto back = deserialize_stored_tokens(c.text);
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(back->access_token, c.tokens.access_token);
        EXPECT_EQ(back->refresh_token, c.tokens.refresh_token);
        EXPECT_EQ(back->expires_at, c.tokens.expires_at);
    }
}

// When signed out, expiresAt is written as null and not omitted, so a reader of the text finds the
// same two members in both states.
TEST(AuthStatusText, always_carries_both_members_in_order) {
    EXPECT_EQ(serialize_auth_status({false, std::nullopt}), R"({"signedIn":false,"expiresAt":null})");
    EXPECT_EQ(serialize_auth_status({true, 5}), R"({"signedIn":true,"expiresAt":5})");
}

// Endpoint URLs are the identity base with a fixed path appended, so the bases here carry no
// trailing slash. The redirect URI and the scopes do not come from the settings filled in below.
TEST(AuthConfigValues, are_formed_from_the_settings_each_time) {
    ServiceSettings settings;
    settings.identity_base = "https://id.example";
    settings.api_base = "https://api.example";
    settings.client_id = "Client1234567890";
    const AuthConfig a = auth_config(settings);
    EXPECT_EQ(a.authorize_url, "https://id.example/oauth/authorize");
    EXPECT_EQ(a.token_url, "https://id.example/oauth/token");
    EXPECT_EQ(a.userinfo_url, "https://id.example/oauth/userinfo");
    EXPECT_EQ(a.redirect_uri, "vaxel://auth/callback");
    EXPECT_EQ(a.scopes, "email profile user:org:read offline_access");
    EXPECT_EQ(a.api_base, "https://api.example");
    EXPECT_EQ(a.client_id, "Client1234567890");
    // A second call with unchanged settings must give an equal value, compared as a whole.
    EXPECT_EQ(auth_config(settings), a);
}

}  // namespace
}  // namespace vaxel
