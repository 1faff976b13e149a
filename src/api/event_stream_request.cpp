#include "api/event_stream_request.hpp"

#include <optional>
#include <string>
#include <utility>

#include "auth/access_token.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"

namespace vaxel {

namespace {

// A status-error body is read whole for its message; beyond this it is cut,
// so a misbehaving server cannot grow memory without limit.
constexpr std::size_t max_error_body_bytes = max_event_frame_bytes;

net::HttpRequest stream_request(const ServiceSettings& settings, const EventStreamParams& params,
                                const std::string& token, Json body) {
    body["stream"] = true;
    net::HttpRequest request;
    request.method = "POST";
    request.url = settings.api_base + std::string(params.path);
    request.headers = {
        {"Authorization", "Bearer " + token},
        {"accept", "text/event-stream"},
        {"Content-Type", "application/json"},
    };
    request.body = compact(body);
    request.timeout = params.timeout;
    request.extra_root_pem = settings.extra_ca_pem;
    net::secure_redirects(request, settings.allow_loopback_http);
    return request;
}

}  // namespace

Result<Json> run_event_stream(AppHandle& app, const EventStreamParams& params, Json body, const EventRelay& relay) {
    auto token = get_access_token(app);
    if (!token) return fail(std::move(token.error()));
    net::HttpRequest request = stream_request(app.settings(), params, *token, std::move(body));

    EventStreamState state;
    std::optional<int> error_status;  // set when the head carries a status outside 200-299
    std::string error_body;
    std::optional<std::string> failed;

    net::HttpStreamHandlers handlers;
    handlers.on_head = [&](int status, const net::HttpHeaders&) {
        if (!net::is_success_status(status)) error_status = status;
        return true;
    };
    // Frames are handled (and their events emitted) as each chunk arrives.
    handlers.on_chunk = [&](std::string_view chunk) {
        if (error_status) {
            error_body.append(chunk.substr(0, max_error_body_bytes - error_body.size()));
            return error_body.size() < max_error_body_bytes;
        }
        failed = state.read_chunk(chunk, params, relay);
        return !failed;
    };

    auto outcome = net::http_stream(request, handlers);
    if (!outcome) return fail("request failed: " + net::error_chain_text(outcome.error()));
    if (error_status) {
        // As much of the body as arrived, even when the rest broke off.
        return fail(event_stream_status_error(params, net::http_status_text(*error_status), error_body));
    }
    if (failed) return fail(std::move(*failed));
    if (outcome->body_error) return fail("stream failed: " + net::error_chain_text(*outcome->body_error));

    StreamOutcome end = finish_event_stream(state, params);
    if (!end.ok) return fail(std::move(end.error));
    return std::move(end.value);
}

}  // namespace vaxel
