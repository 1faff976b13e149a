// The link-preview extraction rules over small HTML pages.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api/link_preview.hpp"

namespace vaxel {
namespace {

using Opt = std::optional<std::string>;

// One page and the four fields expected from it. An empty optional means that the field must stay
// unset, so a row's last four values read in the order title, description, site name, note.
struct PreviewCase {
    const char* what;
    std::string page;
    Opt title, description, site_name, note;
};

TEST(LinkPreviewExtract, fields_and_note_from_page_text) {
    const std::string kNone(kNoteNoPreview);
    // Longer than the 600-byte window by itself, so the closing quote of the value lies outside
    // it.
    const std::string long_value(700, 'x');
    // The note is expected when neither a title nor a description was found; a site name alone
    // does not prevent it. Attribute and meta names are matched in lower case only, while the
    // title element is found in any case. An empty or blank value counts as missing, so the next
    // source is tried: og:title, then twitter:title, then the title element.
    const PreviewCase cases[] = {
        {"og:title wins over the title element, entities decoded",
         R"(<head><meta property="og:title" content="A &amp; B"><title>Other</title></head>)", "A & B", {}, {}, {}},
        {"title element when no meta title", "<head><title>Other</title></head>", "Other", {}, {}, {}},
        {"single quotes throughout", "<meta name='twitter:title' content='X'>", "X", {}, {}, {}},
        {"needle in double quotes, value in single quotes", R"(<meta name="twitter:title" content='Y'>)", "Y", {}, {}, {}},
        {"capital META, PROPERTY, CONTENT are not recognised",
         R"(<META PROPERTY="og:title" CONTENT="Caps"><TITLE>Lower</TITLE>)", "Lower", {}, {}, {}},
        {"empty og:title falls through to twitter:title",
         R"(<meta property="og:title" content=""><meta name="twitter:title" content="T">)", "T", {}, {}, {}},
        {"blank og:title counts as empty",
         R"(<meta property="og:title" content="  ">)" "<title>Fallback</title>", "Fallback", {}, {}, {}},
        {"a value past the 600-byte window yields nothing",
         R"(<meta property="og:title" content=")" + long_value + R"(">)", {}, {}, {}, kNone},
        {"the first content=\" in the window counts, even inside data-content",
         R"(<meta property="og:title" data-content="a" content="b">)", "a", {}, {}, {}},
        {"description is only &nbsp;", R"(<meta name="description" content="&nbsp;">)", {}, " ", {}, {}},
        {"escaped tag decodes to a real tag",
         R"(<meta name="description" content="&amp;lt;b&amp;gt;">)", {}, "<b>", {}, {}},
        {"hexadecimal numeric reference stays", R"(<meta name="description" content="it&#x2019;s">)", {},
         "it&#x2019;s", {}, {}},
        {"description order: og, twitter, plain",
         R"(<meta name="description" content="plain"><meta name="twitter:description" content="tw">)", {}, "tw", {},
         {}},
        {"site name alone still gets the note", R"(<meta property="og:site_name" content="Site">)", {}, {}, "Site",
         kNone},
        {"nothing at all", "<html><body>hello</body></html>", {}, {}, {}, kNone},
        {"text before the first <meta is not a piece", R"("og:title" content="early"<meta charset="utf-8">)", {}, {},
         {}, kNone},
        {"title trimmed of Unicode white space, case kept",
         "<TiTlE data-x=1>\xE2\x80\x83 Mixed Case \xC2\xA0</tItLe>", "Mixed Case", {}, {}, {}},
        {"Kelvin sign before the title does not shift positions",
         "\xE2\x84\xAA\xE2\x84\xAA<title>Exact Title</title>", "Exact Title", {}, {}, {}},
        {"unclosed title element", "<title>Never closed", {}, {}, {}, kNone},
        {"key in the window of a later piece only",
         R"(<meta charset="utf-8"><meta property="og:description" content="D">)", {}, "D", {}, {}},
    };
    for (const auto& c : cases) {
        // A new record for each row, so no field is carried over from the row before. The address
        // and the host are set here because the extraction is checked only for the other four
        // fields.
        LinkPreview preview{.url = "https://example.com/", .host = "example.com"};
        extract_link_preview(preview, c.page);
        EXPECT_EQ(preview.title, c.title) << c.what;
        EXPECT_EQ(preview.description, c.description) << c.what;
        EXPECT_EQ(preview.site_name, c.site_name) << c.what;
        // Expectations rather than assertions, so one wrong field does not hide the others or the
        // rows after it.
        EXPECT_EQ(preview.note, c.note) << c.what;
    }
}

// The replacement of &amp; comes before the others: "&amp;lt;" first becomes "&lt;" and then "<".
// One replacement does not read its own result again, so "&amp;amp;" ends as "&amp;". Names are
// matched by case, and unknown references stay as they are.
TEST(LinkPreviewExtract, entities_decode_in_fixed_order_without_rescanning) {
    const std::pair<const char*, const char*> cases[] = {
        {"&amp;lt;", "<"},
        {"&amp;quot;", "\""},
        {"&amp;amp;", "&amp;"},
        {"&#39;&apos;", "''"},
        {"&lt;&gt;", "<>"},
        {"a&nbsp;b", "a b"},
        {"&#8217; &copy;", "&#8217; &copy;"},
        {"  padded  ", "  padded  "},
        {"&AMP;", "&AMP;"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(decode_html_entities(in), out) << in;
}

TEST(LinkPreviewExtract, meta_window_is_the_first_600_bytes_of_a_piece) {
    // The closing quote as the window's last byte counts; one byte later it does not.
    const std::string head = R"( property="og:title" content=")";
    // Positions count from the byte after "<meta", where a piece begins. The head is 30 bytes
    // long, so a quote at 599 follows 569 filler bytes.
    auto piece_with_quote_at = [&](std::size_t at) { return head + std::string(at - head.size(), 'y') + "\">"; };
    EXPECT_EQ(find_meta_content("<meta" + piece_with_quote_at(599), {"og:title"}),
              std::string(599 - head.size(), 'y'));
    // The window covers bytes 0 to 599, so this quote is the first byte outside. The result is no
    // value at all, not a shortened one.
    EXPECT_EQ(find_meta_content("<meta" + piece_with_quote_at(600), {"og:title"}), std::nullopt);

    // A window that would end inside a two-byte character stops before it.
    std::string split = head + std::string(599 - head.size(), 'y') + "\xC3\xA9\"";
    // The two-byte character takes bytes 599 and 600, so a window of exactly 600 bytes would keep
    // half of it.
    EXPECT_EQ(find_meta_content("<meta" + split, {"og:title"}), std::nullopt);
}

TEST(LinkPreviewExtract, page_text_is_cut_on_a_character_boundary) {
    // One byte past the limit, the last character two bytes long starting just before it.
    std::string body(kPageTextLimit - 1, 'a');
    // The character takes the last byte inside the limit and the first one beyond it. Keeping half
    // would be invalid UTF-8, so the whole character goes and the text ends one byte short of the
    // limit.
    body += "\xC3\xA9";
    ASSERT_EQ(body.size(), kPageTextLimit + 1);
    EXPECT_EQ(page_text_from_body(body), std::string(kPageTextLimit - 1, 'a'));

    std::string exact(kPageTextLimit, 'b');
    // A text exactly as long as the limit is not cut.
    EXPECT_EQ(page_text_from_body(exact), exact);

    // Malformed bytes become U+FFFD before the cut.
    EXPECT_EQ(page_text_from_body("a\xFF" "b\xE2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(LinkPreviewExtract, reading_only_the_needed_prefix_gives_the_same_text) {
    // Whatever character straddles the read limit, the prefix read decodes and
    // cuts exactly as the whole body would.
    const char* tails[] = {"\xF0\x9F\x98\x80", "\xE2\x82\xAC", "\xC3\xA9", "\xFF\xFE", "\xF0\x9F"};
    // The positions run from a four-byte character that ends exactly at the limit to a tail that
    // starts beyond it.
    for (std::size_t lead = kPageTextLimit - 4; lead <= kPageTextLimit + 1; ++lead) {
        for (const char* tail : tails) {
            std::string body(lead, 'q');
            body += tail;
            // Bytes after the tail make the unfinished sequence malformed in the middle of the
            // body, not just at its end.
            body += std::string(50, 'r');
            // The read limit must lie beyond the text limit. If both were equal and a four-byte
            // character began three bytes before the limit, the prefix would hold three of its
            // bytes. They would decode to one U+FFFD, which still fits, while the whole body drops
            // the character.
            std::string prefix = body.substr(0, std::min(body.size(), kPageReadLimit));
            EXPECT_EQ(page_text_from_body(prefix), page_text_from_body(body)) << lead;
        }
    }
}

TEST(LinkPreviewExtract, preview_host_cases) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.Example.COM/path", "example.com"},
        {"https://www.www.example.com/", "example.com"},
        {"https://www./", ""},
        {"http://wwwx.example.com/", "wwwx.example.com"},
        {"https://b\xC3\xBC" "cher.example/", "xn--bcher-kva.example"},
        {"http://[::1]:8080/", "[::1]"},
        {"not a url", ""},
        {"mailto:someone@example.com", ""},
        {"", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(preview_host(url), host) << url;
}

TEST(LinkPreviewExtract, record_keys_in_declared_order_with_nulls) {
    LinkPreview preview{.url = "https://a.test/", .host = "a.test", .title = "T", .note = std::nullopt};
    // Compared as text because the order of the keys matters. Unset fields are written as null,
    // not left out.
    EXPECT_EQ(compact(serialize_link_preview(preview)),
              R"({"url":"https://a.test/","host":"a.test","title":"T","description":null,"site_name":null,"note":null})");
}

}  // namespace
}  // namespace vaxel
