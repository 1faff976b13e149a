#pragma once
// The program's HTTP client. Every call is one request on a client of its own
// (no connection or TLS session is shared between calls), safe to run on any
// number of threads at once.
//
// Trust: server certificates are checked against the public roots compiled
// into the program, plus `extra_root_pem` of the request (test builds pass the
// stand-in's root from ServiceSettings::extra_ca_pem). The system's own
// certificate store is never consulted.
//
// Failures before the answer's head are an HttpError ("error sending request
// for url (...)" with causes; a time-out there has the single cause
// "operation timed out"). Failures after the head arrived (the body could not
// be read to its end, the time-out ran out while reading it) are reported in
// `body_error`, with the head already known.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http_error.hpp"

namespace vaxel::net {

// Header fields in the order given or received; names as written.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first field named `name` (compared without regard to ASCII case).
std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    std::string method = "GET";  // any token: GET, POST, PUT, DELETE, HEAD, ...
    std::string url;             // absolute http or https URL
    HttpHeaders headers;         // sent as given; the client adds no User-Agent

    // The body, sent when non-empty or when the method is POST. Used unless
    // `body_stream` is set.
    std::string body;
    // A body read from a stream (an upload from a file); `body_size` is sent
    // as Content-Length when known, else the body goes chunked.
    std::shared_ptr<std::istream> body_stream;
    std::optional<std::uint64_t> body_size;

    // Covers the whole exchange: connecting, sending, the head and the whole
    // body. None: no time-out.
    std::optional<std::chrono::milliseconds> timeout;

    // Redirects: followed by default, at most 10 in a row, only to these schemes.
    bool follow_redirects = true;
    int max_redirects = 10;
    std::vector<std::string> redirect_schemes{"http", "https"};
    // With this set, a redirect to plain http is followed only to a loopback
    // host, whatever `redirect_schemes` allows (see secure_redirects).
    bool http_redirects_loopback_only = false;

    // http_send only: a body longer than this is cut here, the transfer stops
    // and the answer is marked `truncated` (not an error). None: no limit.
    std::optional<std::size_t> max_body_bytes;

    // PEM certificates trusted beside the compiled-in public roots.
    std::string extra_root_pem;

    // Stops the exchange promptly when requested (from any thread).
    std::stop_token stop;
};

// Redirects of the program's own traffic (service, identity provider,
// storage, updates): https only, or also plain http to a loopback host when
// `allow_loopback_http` (test builds). The first address is the caller's to check.
void secure_redirects(HttpRequest& request, bool allow_loopback_http);

// For quitting: ends every running exchange as cancelled, as its stop token
// would, and every later one before it starts. There is no way back.
void stop_all_requests();

// A whole answer, read into memory.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
    bool truncated = false;             // cut at max_body_bytes
    std::optional<HttpError> body_error;  // the head arrived, the body did not arrive whole
};

// Sends the request and reads the whole answer.
std::expected<HttpResponse, HttpError> http_send(const HttpRequest& request);

// Callbacks of a streamed exchange, all called on the sending thread.
struct HttpStreamHandlers {
    // The final answer head (after redirects). Return false to stop without reading the body.
    std::function<bool(int status, const HttpHeaders& headers)> on_head;
    // Each piece of the body as it arrives. Return false to stop.
    std::function<bool(std::string_view chunk)> on_chunk;
    // Upload progress: bytes of the body sent so far and the total (0 when
    // unknown). Return false to stop.
    std::function<bool(std::uint64_t sent, std::uint64_t total)> on_upload_progress;
};

// How a streamed exchange ended once its head had arrived.
struct HttpStreamOutcome {
    int status = 0;
    HttpHeaders headers;
    bool stopped = false;                // a callback or the stop token ended it
    std::optional<HttpError> body_error;  // the body broke off (time-out, dropped connection)
};

// Sends the request and hands the answer on piece by piece. Fails with an
// HttpError when no head arrived (a stop before the head is an error with
// `cancelled` set, or the callback's stop during an upload).
std::expected<HttpStreamOutcome, HttpError> http_stream(const HttpRequest& request,
                                                        const HttpStreamHandlers& handlers);

}  // namespace vaxel::net
