/*
 * Sends one authorised request to the service and turns the answer into a value or an error text.
 * The api_post and api_get functions differ in verb, time-out and reader, and all run through
 * api_request, which obtains the token first, builds the request, collects the body through two
 * stream callbacks and only then judges status and body. The reader given as template argument
 * decides whether the body becomes a Json tree or rewritten reply text. The path is appended to
 * the base address as given, so an id has to pass through encode_path_segment beforehand.
 */
#include "api/request.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <type_traits>

#include <fmt/format.h>

#include "auth/access_token.hpp"
#include "api/service_reply.hpp"
#include "auth/auth_config.hpp"
#include "core/json_read.hpp"
#include "net/form_urlencoded.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"

namespace vaxel {
namespace {

constexpr std::chrono::seconds default_timeout{60};

enum class Verb { Post, Get };

// Reads an answer's body as a JSON value.
struct TreeReader {
    static std::optional<Json> read(std::string_view text) { return parse_json(text); }
    static std::string text(const Json& value) { return compact(value); }
    static Json null() { return Json(nullptr); }
};

// Reads an answer's body straight into the reply the page gets (service_reply.hpp).
struct ReplyReader {
    static std::optional<std::string> read(std::string_view text) { return rewrite_reply(text); }
    static std::string text(const std::string& reply) { return reply; }
    static std::string null() { return "null"; }
};

// The body's length as announced, for one allocation of the buffer; a body
// longer than announced still grows it, a shorter one wastes the rest.
std::size_t announced_length(const net::HttpHeaders& headers) {
    // The header is only a claim by the other side, so it can reserve 64 MiB at most (64 << 20 =
    // 67,108,864 bytes); an announced 10 GB costs no more than that up front.
    constexpr std::size_t most = std::size_t{64} << 20;
    const auto text = net::find_header(headers, "content-length");
    std::size_t length = 0;
    // A missing header, one that does not start with a digit, or a number too large for size_t
    // gives 0, and the buffer then simply grows as chunks arrive.
    if (!text || std::from_chars(text->data(), text->data() + text->size(), length).ec != std::errc{}) return 0;
    return std::min(length, most);
}

// A Reader supplies read, text and null. The result type is whatever read holds in its optional,
// so null has to convert to that same type.
template <class Reader>
auto api_request(AppHandle& app, Verb verb, std::string_view path, const std::optional<Json>& body,
                 const QueryPairs& query, std::chrono::milliseconds timeout)
    -> Result<std::remove_cvref_t<decltype(*Reader::read({}))>> {
    const AuthConfig config = auth_config(app.settings());
    auto token = get_access_token(app);
    if (!token) return fail(token.error());

    net::HttpRequest request;
    request.method = verb == Verb::Post ? "POST" : "GET";
    request.url = config.api_base + std::string(path);
    if (!query.empty()) request.url += "?" + net::form_urlencode(query);
    request.headers = {{"Authorization", "Bearer " + *token}};
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        // A JSON null given by a POST is still a body and is sent; a GET passes nullopt and gets
        // neither body nor Content-Type.
        request.body = compact(*body);
    }
    request.timeout = timeout;
    request.extra_root_pem = app.settings().extra_ca_pem;
    net::secure_redirects(request, app.settings().allow_loopback_http);

    std::string answer;
    net::HttpStreamHandlers handlers;
    // A 204 is a success without content: null, its body unread.
    handlers.on_head = [&](int status, const net::HttpHeaders& headers) {
        answer.reserve(announced_length(headers));
        // False ends the transfer at the head, so the 204 case is answered below before
        // outcome->stopped is tested; the other order could turn that success into a parse
        // failure.
        return status != 204;
    };
    handlers.on_chunk = [&](std::string_view chunk) {
        answer.append(chunk);
        return true;
    };
    auto outcome = net::http_stream(request, handlers);
    if (!outcome) return fail("request failed: " + net::error_chain_text(outcome.error()));
    if (outcome->status == 204) return Reader::null();

    const std::string parse_failed = "response parse failed: " + net::http_error_text(net::body_error());
    const bool success = net::is_success_status(outcome->status);
    // An error answer keeps its status with as much of its body as arrived.
    if ((outcome->body_error && success) || outcome->stopped) return fail(parse_failed);
    auto value = Reader::read(answer);
    if (!value) return fail(parse_failed);

    if (success) return std::move(*value);
    return fail(fmt::format("{} returned {}: {}", path, net::http_status_text(outcome->status), Reader::text(*value)));
}

// Spelled-out ranges do not depend on the locale, as isalnum would. Bytes from 0x80 up fail them
// all, so UTF-8 text is encoded byte by byte.
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

Result<Json> api_post_with_timeout(AppHandle& app, std::string_view path, Json body, std::chrono::seconds timeout) {
    return api_request<TreeReader>(app, Verb::Post, path, std::move(body), {}, timeout);
}

Result<Json> api_post(AppHandle& app, std::string_view path, Json body) {
    return api_request<TreeReader>(app, Verb::Post, path, std::move(body), {}, default_timeout);
}

Result<Json> api_get(AppHandle& app, std::string_view path, const QueryPairs& query) {
    return api_request<TreeReader>(app, Verb::Get, path, std::nullopt, query, default_timeout);
}

Result<std::string> api_post_reply(AppHandle& app, std::string_view path, Json body, std::chrono::seconds timeout) {
    return api_request<ReplyReader>(app, Verb::Post, path, std::move(body), {}, timeout);
}

Result<std::string> api_get_reply(AppHandle& app, std::string_view path, const QueryPairs& query) {
    return api_request<ReplyReader>(app, Verb::Get, path, std::nullopt, query, default_timeout);
}

std::string encode_path_segment(std::string_view segment) {
    // "." and ".." would be read as dot segments and move the request to another path.
    if (segment == "." || segment == "..") return segment == "." ? "%2E" : "%2E%2E";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size());
    for (char ch : segment) {
        // Unsigned, so that c >> 4 stays within 0 to 15; a negative char would index before hex. A
        // slash, 0x2F, becomes "%2F" and so stays inside its segment.
        auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace vaxel
