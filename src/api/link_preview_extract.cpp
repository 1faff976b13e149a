// The extraction rules of link previews: plain byte-level scans, kept exactly
// as simple as they look (only lower-case "<meta", the first "content=" of a
// window, seven entities) so that previews stay predictable.
#include <array>
#include <utility>

#include "api/link_preview.hpp"
#include "core/false_restrict.hpp"
#include "core/utf8.hpp"
#include "core/white_space.hpp"
#include "net/url.hpp"

namespace vaxel {
namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Works without the locale, and bytes of multi-byte characters pass unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of `needle` (ASCII) in `hay` from `from`, ASCII letters compared without case.
std::size_t find_ascii_ignoring_case(std::string_view hay, std::string_view needle, std::size_t from) {
    if (needle.size() > hay.size()) return std::string_view::npos;
    // A start at or past the end runs no turn, so find_title may pass gt + 1 even when '>' is the
    // page's last byte.
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && ascii_lower(hay[i + k]) == ascii_lower(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// The search resumes in the source text after each match, so inserted text is not scanned again:
// replacing "&amp;" in "&amp;amp;" gives "&amp;". `from` must not be empty, or the loop would
// never advance.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::optional<std::string> content_in_window(std::string_view window) {
    // The double-quoted form is tried first even if a single-quoted one stands earlier in the
    // window. An unclosed or blank value moves on to the other form, not to a second match of the
    // same one.
    for (std::string_view prefix : {std::string_view("content=\""), std::string_view("content='")}) {
        auto at = window.find(prefix);
        if (at == std::string_view::npos) continue;
        const std::size_t start = at + prefix.size();
        // The closing quote must be the kind that opened the value, so content="It's" keeps its
        // apostrophe.
        auto end = window.find(prefix.back(), start);
        if (end == std::string_view::npos) continue;
        auto value = trim_white_space(window.substr(start, end - start));
        if (value.empty()) continue;
        // Decoding comes after the blank test, so a value of just "&nbsp;" counts as present and
        // becomes one space.
        return decode_html_entities(value);
    }
    return std::nullopt;
}

// The quotes make the key match whole: "description" is not found inside "og:description". The
// attribute's name is not looked at, so name= and property= both work.
std::optional<std::string> find_meta_for_key(std::string_view page, std::string_view key) {
    VAXEL_FALSE_RESTRICT_BEGIN
    const std::string double_quoted = "\"" + std::string(key) + "\"";
    const std::string single_quoted = "'" + std::string(key) + "'";
    VAXEL_FALSE_RESTRICT_END
    constexpr std::string_view marker = "<meta";
    auto at = page.find(marker);
    while (at != std::string_view::npos) {
        const std::size_t start = at + marker.size();
        const auto next = page.find(marker, start);
        // A piece runs to the next marker, not to the tag's '>', so the last one can hold the rest
        // of the page; the window bounds how much of it is searched.
        auto piece = page.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        auto window = cut_on_char_boundary(piece, kMetaWindow);
        if (window.find(double_quoted) != std::string_view::npos ||
            window.find(single_quoted) != std::string_view::npos) {
            // A piece that names the key but has no usable content does not end the search.
            if (auto value = content_in_window(window)) return value;
        }
        at = next;
    }
    return std::nullopt;
}

}  // namespace

std::string_view cut_on_char_boundary(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte left out; while it continues a character, the cut moves back.
    // Example: "ab" plus the three bytes E2 82 AC with limit 3 gives "ab".
    std::size_t end = limit;
    while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end);
}

std::string page_text_from_body(std::string_view body) {
    // Only the bytes that can reach the cut are decoded (see kPageReadLimit).
    const std::string text = utf8_lossy(body.substr(0, kPageReadLimit));
    // The cut is made on decoded text because one malformed byte grows into the three bytes of
    // U+FFFD.
    return std::string(cut_on_char_boundary(text, kPageTextLimit));
}

std::string decode_html_entities(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kEntities{{
        {"&amp;", "&"},
        {"&quot;", "\""},
        {"&#39;", "'"},
        {"&apos;", "'"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&nbsp;", " "},
    }};
    std::string out(text);
    // Each pass works on the previous result, so the table's order matters: with "&amp;" first,
    // "&amp;lt;" becomes "&lt;" and then "<".
    for (const auto& [entity, replacement] : kEntities) out = replace_all(out, entity, replacement);
    return out;
}

std::optional<std::string> find_meta_content(std::string_view page, std::initializer_list<std::string_view> keys) {
    // Key order outranks page order: a usable first key wins even when a later key's tag stands
    // earlier in the page.
    for (auto key : keys) {
        if (auto value = find_meta_for_key(page, key)) return value;
    }
    return std::nullopt;
}

std::optional<std::string> find_title(std::string_view page) {
    auto open = find_ascii_ignoring_case(page, "<title", 0);
    if (open == std::string_view::npos) return std::nullopt;
    // Looking for '>' separately skips any attributes of the opening tag.
    auto gt = page.find('>', open);
    if (gt == std::string_view::npos) return std::nullopt;
    auto close = find_ascii_ignoring_case(page, "</title", gt + 1);
    if (close == std::string_view::npos) return std::nullopt;
    auto raw = trim_white_space(page.substr(gt + 1, close - gt - 1));
    // A blank first title ends the search; later title elements are not tried.
    if (raw.empty()) return std::nullopt;
    return decode_html_entities(raw);
}

std::string preview_host(std::string_view url) {
    auto parsed = net::parse_url(url);
    if (!parsed || !parsed->host) return {};
    std::string_view host = *parsed->host;
    while (host.starts_with("www.")) host.remove_prefix(4);
    return std::string(host);
}

void extract_link_preview(LinkPreview& preview, std::string_view page_text) {
    preview.title = find_meta_content(page_text, {"og:title", "twitter:title"});
    if (!preview.title) preview.title = find_title(page_text);
    preview.description = find_meta_content(page_text, {"og:description", "twitter:description", "description"});
    preview.site_name = find_meta_content(page_text, {"og:site_name"});
    // A site name alone does not count as a preview, so the note is still set beside it.
    if (!preview.title && !preview.description) preview.note = std::string(kNoteNoPreview);
}

OrderedJson serialize_link_preview(const LinkPreview& preview) {
    auto optional = [](const std::optional<std::string>& value) {
        return value ? OrderedJson(*value) : OrderedJson(nullptr);
    };
    // Keys come out in the order they are assigned below, so moving a line changes the record.
    OrderedJson record = OrderedJson::object();
    record["url"] = preview.url;
    record["host"] = preview.host;
    record["title"] = optional(preview.title);
    record["description"] = optional(preview.description);
    record["site_name"] = optional(preview.site_name);
    record["note"] = optional(preview.note);
    return record;
}

}  // namespace vaxel
