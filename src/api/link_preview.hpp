#pragma once
// Link previews of cited web pages: the record, the pure extraction rules that
// read a page's link-card metadata, the fetch, and the process-wide cache.
#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/json.hpp"
#include "core/result.hpp"

namespace vaxel {

struct LinkPreview {
    std::string url;   // exactly as the page passed it
    std::string host;  // without leading "www."; empty when there is none
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> site_name;
    std::optional<std::string> note;  // why there is nothing to show

    bool operator==(const LinkPreview&) const = default;
};

inline constexpr std::size_t kPageTextLimit = 120000;  // bytes of page text examined
inline constexpr std::size_t kMetaWindow = 600;        // bytes examined per "<meta" piece
inline constexpr auto kPreviewTimeout = std::chrono::seconds(8);

inline constexpr std::string_view kNoteUnreachable = "This site could not be reached for a preview.";
inline constexpr std::string_view kNoteNoPreview = "This page publishes no preview information.";

// The record's six keys in their order, absent values as null.
OrderedJson serialize_link_preview(const LinkPreview& preview);
inline LinkPreview clone_link_preview(const LinkPreview& preview) { return preview; }

// The address's host in URL-Standard serialised form, every leading "www."
// removed; empty when the address does not parse or has no host.
std::string preview_host(std::string_view url);

// The first non-empty content of a "<meta" piece naming one of `keys`, tried
// key by key; entities decoded.
std::optional<std::string> find_meta_content(std::string_view page, std::initializer_list<std::string_view> keys);
// The text of the first title element; entities decoded.
std::optional<std::string> find_title(std::string_view page);
// The seven entities, each replaced over the whole text in a fixed order.
std::string decode_html_entities(std::string_view text);

// Longest beginning of `text` of at most `limit` bytes that ends on a UTF-8
// character boundary (`text` is valid UTF-8).
std::string_view cut_on_char_boundary(std::string_view text, std::size_t limit);
// The body as UTF-8 (malformed sequences become U+FFFD), cut to the page-text limit.
std::string page_text_from_body(std::string_view body);
// Raw body bytes that suffice for the cut to come out as from the whole body:
// a character cut off at the end of the read can only start past the limit.
inline constexpr std::size_t kPageReadLimit = kPageTextLimit + 3;

// Fills title, description, site_name and the "no preview" note from page text.
void extract_link_preview(LinkPreview& preview, std::string_view page_text);

struct PreviewFetchOptions {
    std::string user_agent;
    std::chrono::milliseconds timeout = kPreviewTimeout;
    std::string extra_root_pem;  // test builds: the stand-in's root
};

std::string preview_user_agent(std::string_view site_url);

// Fetches one page and builds its record (never cached here). Fails only when
// the HTTP client cannot be set up.
Result<LinkPreview> fetch_link_preview(std::string_view url, std::string host, const PreviewFetchOptions& options);

// Every outcome of a fetch for the life of the process, keyed by the address
// text byte for byte. The lock is never held while fetching.
class PreviewCache {
public:
    std::optional<LinkPreview> lookup(const std::string& url);
    void store(const std::string& url, const LinkPreview& preview);

private:
    std::mutex mutex_;
    bool broken_ = false;  // an earlier operation failed part-way: every call fetches
    std::unordered_map<std::string, LinkPreview> entries_;
};

PreviewCache& preview_cache();

}  // namespace vaxel
