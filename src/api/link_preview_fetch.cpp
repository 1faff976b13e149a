// Fetching a cited page for its preview, and the cache of every outcome.
#include <fmt/format.h>

#include "api/link_preview.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"
#include "net/url.hpp"

namespace vaxel {

std::string preview_user_agent(std::string_view site_url) {
    return fmt::format("Mozilla/5.0 (compatible; VaxelBot/1.0; +{})", site_url);
}

Result<LinkPreview> fetch_link_preview(std::string_view url, std::string host, const PreviewFetchOptions& options) {
    LinkPreview preview{.url = std::string(url), .host = std::move(host)};

    // A client of its own: only http and https, on every redirect too, at most
    // 10 redirects, one time-out for the whole exchange, and no credentials.
    net::HttpRequest request;
    request.method = "GET";
    // The parser's serialisation: libcurl would refuse what the Standard
    // accepts (surrounding spaces, a space in the path).
    auto parsed = net::parse_url(url);
    request.url = parsed ? parsed->href() : std::string(url);
    request.headers = {{"User-Agent", options.user_agent}};
    request.timeout = options.timeout;
    request.follow_redirects = true;
    request.max_redirects = 10;
    request.redirect_schemes = {"http", "https"};
    request.extra_root_pem = options.extra_root_pem;

    // Only the beginning of the body is ever examined, so only that much is
    // read: memory stays small whatever the site sends. No Accept-Encoding is
    // sent and nothing is decompressed, so a compressed body cannot grow either.
    std::string body;
    bool error_status = false;
    net::HttpStreamHandlers handlers;
    handlers.on_head = [&](int status, const net::HttpHeaders&) {
        error_status = !net::is_success_status(status);
        return !error_status;
    };
    handlers.on_chunk = [&](std::string_view chunk) {
        const std::size_t room = kPageReadLimit - body.size();
        body.append(chunk.substr(0, room));
        return body.size() < kPageReadLimit;
    };

    auto outcome = net::http_stream(request, handlers);
    if (!outcome) {
        preview.note = std::string(kNoteUnreachable);
        return preview;
    }
    if (error_status) {
        preview.note = fmt::format("The site responded {}.", outcome->status);
        return preview;
    }
    // A body that broke off (time-out, dropped connection) counts as an empty page.
    const std::string page = outcome->body_error ? std::string() : page_text_from_body(body);
    extract_link_preview(preview, page);
    return preview;
}

std::optional<LinkPreview> PreviewCache::lookup(const std::string& url) {
    std::lock_guard lock(mutex_);
    if (broken_) return std::nullopt;
    try {
        auto it = entries_.find(url);
        if (it == entries_.end()) return std::nullopt;
        return clone_link_preview(it->second);
    } catch (...) {
        broken_ = true;
        return std::nullopt;
    }
}

void PreviewCache::store(const std::string& url, const LinkPreview& preview) {
    std::lock_guard lock(mutex_);
    if (broken_) return;
    try {
        entries_.insert_or_assign(url, preview);
    } catch (...) {
        broken_ = true;
    }
}

PreviewCache& preview_cache() {
    static PreviewCache cache;
    return cache;
}

}  // namespace vaxel
