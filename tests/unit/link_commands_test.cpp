// Opening outside links and fetching previews of cited pages (against the stand-in).
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/commands.hpp"
#include "api/link_preview.hpp"
#include "platform/opener.hpp"
#include "save_fixture.hpp"

namespace vaxel {
namespace {

using namespace std::chrono_literals;

// Takes the place of the platform's opener to show that a failed launch comes back to the page as
// an error with the opener's own message. It launches nothing.
class FailingOpener final : public platform::Opener {
public:
    Result<void> open_url(std::string_view) override { return fail("no application handles this: launch failed"); }
};

// The whole standard output of a program run to its end; a failed start or
// exit fails the test.
std::string output_of(const std::vector<std::string>& args) {
    // The pointers refer to the strings in args, so args must stay unchanged until the program has
    // ended. The cast is needed because GLib takes a non-const argument array.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // GLib finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gint status = 0;
    GError* error = nullptr;
    // The exit status is looked at only when the start succeeded, so error is set by one of the
    // two calls at most. G_SPAWN_DEFAULT does not search PATH, so args[0] must be a path to the
    // program.
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr, &status,
                      &error) ||
        !g_spawn_check_wait_status(status, &error)) {
        ADD_FAILURE() << args[0] << ": " << (error ? error->message : "failed");
        if (error) g_error_free(error);
    }
    // The output stays null when the program could not be started, and the caller then gets an
    // empty string. GLib allocated the buffer, so it is copied before g_free.
    std::string text = out ? out : "";
    g_free(out);
    return text;
}

// Runs the link commands through the fixture's call() and then looks at what reached the inherited
// server and opener. Tests that count fetches rely on page() addresses, since an address already
// in the cache would not be fetched again.
class LinkCommandsTest : public testing::TransferFixture {
protected:
    LinkCommandsTest() : TransferFixture(link_commands()) {}

    // The preview cache lives for the whole test run; each test's addresses are its own.
    std::string page(const std::string& path) {
        // The nonce joins an existing query or starts one: "/pages/bare" becomes
        // "/pages/bare?run=N", and "/pages/huge?mb=50" becomes "/pages/huge?mb=50&run=N".
        return server.base_url() + path + (path.find('?') == std::string::npos ? "?" : "&") + "run=" + nonce_;
    }
    Json preview(const std::string& url) {
        // An ok answer is expected even for a page that cannot be fetched: such a failure is told
        // in the record's note, not as a command error.
        auto answer = call("link_preview", {{"url", url}});
        EXPECT_TRUE(answer.ok) << answer.json;
        return Json::parse(answer.json);
    }
    // The path need not be the whole address fetched: "/pages/q3" also counts the fetch of
    // "/pages/q3 report".
    std::size_t fetches_of(const std::string& path) { return requests_to("GET", path).size(); }

    // GoogleTest builds a new fixture object for each test, so the number changes between tests
    // but stays the same within one. Asking twice for the same path in a test therefore gives the
    // same cache key.
    std::string nonce_ = std::to_string(std::random_device{}());
};

TEST_F(LinkCommandsTest, open_external_opens_only_web_addresses_as_given) {
    struct Case {
        std::string url;
        // Empty when the address must be opened, otherwise the exact error text.
        std::optional<std::string> error;
    };
    // The scheme is compared and reported in lower case: "HTTPS:" is opened, and "JavaScript:" is
    // refused as "javascript". Spaces around an address are accepted, but a space inside the host
    // makes it invalid.
    const Case cases[] = {
        {"https://example.com/path?q=1&r=2#frag", {}},
        {"HTTPS://EXAMPLE.COM/Report", {}},
        {"  http://example.com/  ", {}},
        {"https://b\xC3\xBC" "cher.example/", {}},
        {"example.com/path", "not a valid URL"},
        {"", "not a valid URL"},
        {"http://exa mple.com/", "not a valid URL"},
        {"mailto:ada@example.com", "refusing to open a mailto link"},
        {"ftp://example.com/file", "refusing to open a ftp link"},
        {"file:///etc/passwd", "refusing to open a file link"},
        {"JavaScript:alert(1)", "refusing to open a javascript link"},
        {"vaxel://auth/callback?code=x", "refusing to open a vaxel link"},
    };
    std::vector<std::string> expected_opened;
    for (const auto& c : cases) {
        auto answer = call("open_external", {{"url", c.url}});
        if (c.error) {
            ASSERT_FALSE(answer.ok) << c.url;
            EXPECT_EQ(value_of(answer), *c.error) << c.url;
        } else {
            ASSERT_TRUE(answer.ok) << c.url << ": " << answer.json;
            EXPECT_EQ(answer.json, "null");
            // The text is recorded as sent, not as parsed, so the row with spaces around it must
            // reach the opener with those spaces.
            expected_opened.push_back(c.url);
        }
    }
    // Comparing the whole list after the loop also catches a refused address that was opened
    // anyway, because it would be an extra entry.
    EXPECT_EQ(opener->opened(), expected_opened) << "the page's own text, unchanged, and nothing refused";

    // An address that is a number instead of a text is refused as well.
    EXPECT_FALSE(call("open_external", {{"url", 5}}).ok);
    // This comes last because later calls go to the failing opener and no longer to the recording
    // one.
    app->platform().opener = std::make_shared<FailingOpener>();
    EXPECT_EQ(value_of(call("open_external", {{"url", "https://example.com/"}})),
              "no application handles this: launch failed");
}

TEST_F(LinkCommandsTest, a_page_preview_in_field_order) {
    const std::string url = page("/pages/annual-report-2023");
    auto answer = call("link_preview", {{"url", url}});
    ASSERT_TRUE(answer.ok) << answer.json;
    // The texts are compared rather than parsed values, so a change in the order of the keys fails
    // too. The note is not set here and must come out as null.
    EXPECT_EQ(answer.json, compact(serialize_link_preview(LinkPreview{
                               .url = url,
                               .host = "127.0.0.1",
                               .title = "Halvorsen Marine \xE2\x80\x94 Annual report 2023",
                               .description = "Revenue of NOK 8.4 bn, an operating margin of 11.8% and a growing "
                                              "services business.",
                               .site_name = "Halvorsen Marine",
                           })));
}

TEST_F(LinkCommandsTest, addresses_the_browser_would_open_are_previewed_too) {
    // Spaces around the address and inside its path: the URL parser takes them,
    // so the preview fetches the parser's form of the address.
    for (const std::string& url : {"  " + page("/pages/q2-report") + "  ", page("/pages/q3 report")}) {
        SCOPED_TRACE(url);
        Json answer = preview(url);
        EXPECT_EQ(answer["url"], url) << "the preview names the address as given";
        // Any other note would do: this only shows that the page was reached.
        EXPECT_NE(answer["note"], std::string(kNoteUnreachable)) << answer.dump();
    }
    EXPECT_EQ(fetches_of("/pages/q2-report"), 1u);
    EXPECT_EQ(fetches_of("/pages/q3"), 1u);
}

TEST_F(LinkCommandsTest, the_fetcher_identifies_itself_and_sends_no_credentials) {
    preview(page("/pages/q1-report"));
    auto sent = requests_to("GET", "/pages/q1-report");
    // Stops the test before sent[0] is read from an empty list.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("User-Agent"), "Mozilla/5.0 (compatible; VaxelBot/1.0; +https://vaxel.test)");
    EXPECT_EQ(sent[0].header("Authorization"), "");
    EXPECT_EQ(sent[0].header("Cookie"), "");
    EXPECT_EQ(sent[0].header("Accept-Encoding"), "") << "nothing compressed is asked for";
}

TEST_F(LinkCommandsTest, every_outcome_is_cached_for_the_run) {
    const std::string ok = page("/pages/cfo-change");
    const std::string missing = page("/pages/status/404");
    Json first = preview(ok);
    Json first_missing = preview(missing);
    // A 404 still gives a record with a note, and that record is cached like a successful one.
    EXPECT_EQ(first_missing["note"], "The site responded 404.");
    EXPECT_EQ(first_missing["title"], nullptr);
    EXPECT_EQ(first_missing["description"], nullptr);
    EXPECT_EQ(first_missing["site_name"], nullptr);

    // Clears the log of the first two fetches, so the checks below count only what happens from
    // here on.
    server.clear_requests();
    EXPECT_EQ(preview(ok), first);
    EXPECT_EQ(preview(missing), first_missing);
    EXPECT_TRUE(server.requests().empty()) << "the second call fetches nothing";

    // The key is the text byte for byte: another spelling is another fetch.
    preview(ok + "&");
    // The added "&" leads to the same page under a new key, so exactly one fetch is logged since
    // the log was cleared.
    EXPECT_EQ(fetches_of("/pages/cfo-change"), 1u);
}

TEST_F(LinkCommandsTest, unreachable_pages_get_the_unreachable_note) {
    // Written out instead of taken from kNoteUnreachable, so a change of the wording fails here.
    const std::string unreachable = "This site could not be reached for a preview.";
    const std::string cases[] = {
        page("/pages/redirect/11"),                                   // one redirect too many
        page("/pages/redirect-to?location=file%3A%2F%2F%2Fetc%2Fpasswd"),  // a redirect to file:
        page("/pages/redirect-to?location=ftp%3A%2F%2F127.0.0.1%2Fx"),
        "https://127.0.0.1:1/refused-" + nonce_,
        "mailto:ada@example.com?run=" + nonce_,
        "not a url " + nonce_,
    };
    for (const auto& url : cases) {
        Json record = preview(url);
        EXPECT_EQ(record["note"], unreachable) << url;
        EXPECT_EQ(record["title"], nullptr) << url;
    }
    // A text that is no URL still gets a record, with an empty host. This address was already
    // asked for in the loop.
    EXPECT_EQ(preview("not a url " + nonce_)["host"], "");
    // Marks the other side of the limit: ten redirects are followed, and the eleventh in the table
    // above is not.
    EXPECT_EQ(preview(page("/pages/redirect/10"))["title"], "After the redirects") << "ten redirects are fine";
}

TEST_F(LinkCommandsTest, a_page_without_title_or_description_says_so) {
    Json record = preview(page("/pages/bare"));
    // A site name is kept, but it does not count as preview information, so the note is still set.
    EXPECT_EQ(record["site_name"], "Bare Site");
    EXPECT_EQ(record["note"], "This page publishes no preview information.");
}

// AddressSanitizer holds freed blocks in quarantine: peak memory there says
// nothing about what the code keeps.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMemoryMeasurable = false;
#else
// Switches only the memory check below; the title and the time are checked in either build.
constexpr bool kPeakMemoryMeasurable = true;
#endif

TEST_F(LinkCommandsTest, a_huge_body_is_read_only_as_far_as_the_cut) {
    // Fetched in a fresh process: this one's peak already holds what earlier tests used.
    const auto start = std::chrono::steady_clock::now();
    // With exceptions turned off, output that is not JSON gives a discarded value, which the
    // assertion below reports instead of a parse exception.
    const Json probe = Json::parse(output_of({VAXEL_LINK_PREVIEW_PEAK_PROGRAM, page("/pages/huge?mb=50")}), nullptr, false);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(probe.is_object() && probe.contains("peak_growth_kib")) << probe;

    EXPECT_EQ(probe["preview"]["title"], "A very large page");
    EXPECT_LT(took, 5s);
    const long growth_kib = probe["peak_growth_kib"];
    if (kPeakMemoryMeasurable) {
        // The limit is 16 * 1024 = 16,384 KiB, compared with growth measured in the other process,
        // not in this one.
        EXPECT_LT(growth_kib, 16 * 1024) << "peak memory grew by more than 16 MB (KiB: " << growth_kib << ")";
    }

    // A body labelled as compressed is not inflated: it is read raw and cut.
    Json gz = preview(page("/pages/gzip"));
    // The raw bytes hold no tags that the extraction finds, so the page counts as reached but
    // without preview information.
    EXPECT_EQ(gz["note"], "This page publishes no preview information.");
}

TEST_F(LinkCommandsTest, a_body_slower_than_the_time_out_reads_as_an_empty_page) {
    // Calling the fetcher directly lets the test choose a short time-out. The root certificate
    // from the app's settings then has to be handed over here.
    PreviewFetchOptions options{.user_agent = preview_user_agent("https://vaxel.test"),
                                .timeout = 1500ms,
                                .extra_root_pem = app->settings().extra_ca_pem};
    const auto start = std::chrono::steady_clock::now();
    auto record = fetch_link_preview(page("/pages/slow"), "127.0.0.1", options);
    const auto took = std::chrono::steady_clock::now() - start;
    // Running out of time during the body is not an error: a record still comes back.
    ASSERT_TRUE(record) << record.error();
    // The title arrived, but a body that does not finish counts as empty.
    EXPECT_EQ(record->title, std::nullopt);
    EXPECT_EQ(record->note, "This page publishes no preview information.");
    // The lower bound shows that the fetch really waited for its 1500 ms, with 100 ms of slack;
    // the upper bound shows that it did not wait much longer.
    EXPECT_GE(took, 1400ms);
    EXPECT_LT(took, 5s);
}

}  // namespace
}  // namespace vaxel
