// The forwarding rule of a second copy's command line and the URL-arrival payload.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/deep_link.hpp"
#include "support/headless_app.hpp"

namespace {

using Args = std::vector<std::string>;

// A command line counts only when exactly one argument follows the program path and that argument
// parses as an absolute URL whose scheme is in the configured list. Anything else yields nullopt,
// including the same URL given twice or a flag in front of a good URL.
TEST(DeepLinkForwarding, only_one_absolute_url_of_a_configured_scheme_is_handed_on) {
    const vaxel::DeepLink deep_link({"vaxel"});
    const std::string exe = "/opt/vaxel/vaxel";
    struct Case {
        // Holds the program path first, so a usable command line has two elements.
        Args args;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {{exe, "vaxel://auth/callback?code=c0de&state=5tate"}, "vaxel://auth/callback?code=c0de&state=5tate"},
        {{exe, "VAXEL://auth/callback"}, "vaxel://auth/callback"},  // written out as the parser does
        {{exe, "vaxel:"}, "vaxel:"},
        {{exe}, std::nullopt},
        {{}, std::nullopt},
        {{exe, "vaxel://auth/callback", "vaxel://auth/callback"}, std::nullopt},
        {{exe, "--flag", "vaxel://auth/callback"}, std::nullopt},
        {{exe, "https://vaxel.example/auth/callback"}, std::nullopt},
        {{exe, "vaxelx://auth/callback"}, std::nullopt},
        {{exe, "auth/callback"}, std::nullopt},
        {{exe, ""}, std::nullopt},
        {{exe, "vaxel://[broken/"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Brackets round each argument keep an empty argument visible in a failure text: a lone
        // program path prints one pair, a path plus "" prints a second, empty pair.
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(deep_link.forwarded_url(c.args), c.url) << shown;
    }
}

TEST(DeepLinkForwarding, emits_a_one_element_array_to_every_subscriber_or_nothing) {
    vaxel::DeepLink deep_link({"vaxel"});
    std::vector<std::string> first, second;
    deep_link.forward_args(Args{"exe", "vaxel://auth/callback?x=1"});  // nobody listens yet: lost
    // The payload arrives as a string_view, so each listener copies it into a string that outlives
    // the callback.
    deep_link.subscribe([&](std::string_view payload) { first.emplace_back(payload); });
    deep_link.subscribe([&](std::string_view payload) { second.emplace_back(payload); });
    deep_link.forward_args(Args{"exe", "vaxel://auth/callback?x=2"});
    deep_link.forward_args(Args{"exe", "https://example.com/"});
    deep_link.forward_args(Args{"exe", "vaxel://a", "vaxel://b"});
    // Of the four forward_args calls only the x=2 one leaves a trace. The first ran before any
    // subscription and nothing is replayed; the https URL and the pair of URLs emit nothing at
    // all, not even an empty array.
    EXPECT_EQ(first, std::vector<std::string>{R"(["vaxel://auth/callback?x=2"])"});
    EXPECT_EQ(second, first);
}

TEST(DeepLinkForwarding, a_second_copy_hands_on_first_then_asks_for_focus_even_with_nothing_usable) {
    vaxel::HeadlessApp app(vaxel::ServiceSettings{}, vaxel::HeadlessApp::default_platform(), nullptr);
    vaxel::DeepLink deep_link({"vaxel"});
    // Records how many focus requests the app had counted when the URL arrived, which turns the
    // order of the two steps into a number.
    std::vector<int> focus_seen_by_listener;
    deep_link.subscribe([&](std::string_view) { focus_seen_by_listener.push_back(app.focus_requests()); });

    vaxel::on_second_instance(app, deep_link, Args{"exe", "vaxel://auth/callback"}, "/tmp");
    EXPECT_EQ(focus_seen_by_listener, std::vector<int>{0});  // the URL went on before the focus request
    EXPECT_EQ(app.focus_requests(), 1);

    // Too few arguments, too many, and a foreign scheme: none reaches the listener, yet each asks
    // for focus, so the count goes from 1 to 4.
    for (const Args& args : {Args{"exe"}, Args{"exe", "a", "b"}, Args{"exe", "https://example.com/"}})
        vaxel::on_second_instance(app, deep_link, args, "/");
    EXPECT_EQ(focus_seen_by_listener.size(), 1u);
    EXPECT_EQ(app.focus_requests(), 4);
}

TEST(DeepLinkPayload, is_a_json_array_of_absolute_urls) {
    struct Case {
        std::string payload;
        // nullopt means the payload was refused, which differs from an accepted empty list: "[]"
        // gives an empty vector, "" gives nullopt.
        std::optional<std::vector<std::string>> urls;
    };
    // Accepted URLs come back as the parser writes them. The scheme is lowercased, but the host of
    // a vaxel URL keeps its capitals ("Auth"), while an https host is lowercased and gains the
    // path "/".
    const Case cases[] = {
        {"[]", std::vector<std::string>{}},
        {R"(["vaxel://auth/callback?code=1","vaxel://auth/callback?code=2"])",
         std::vector<std::string>{"vaxel://auth/callback?code=1", "vaxel://auth/callback?code=2"}},
        {R"(["VAXEL://Auth/callback"])", std::vector<std::string>{"vaxel://Auth/callback"}},
        {R"(["https://Example.COM"])", std::vector<std::string>{"https://example.com/"}},
        {R"(["vaxel://auth/callback","not a url"])", std::nullopt},  // one bad element spoils the list
        {R"(["vaxel://auth/callback",1])", std::nullopt},
        {R"({"url":"vaxel://auth/callback"})", std::nullopt},
        {R"("vaxel://auth/callback")", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
        {R"(["vaxel://auth/callback")", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = vaxel::parse_url_list(c.payload);
        // Stops at the first disagreement, so a parsed list below always has an expected list to
        // be compared with.
        ASSERT_EQ(parsed.has_value(), c.urls.has_value()) << c.payload;
        if (parsed) {
            EXPECT_EQ(*parsed, *c.urls) << c.payload;
        }
    }
}

}  // namespace
