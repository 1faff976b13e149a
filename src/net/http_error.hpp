#pragma once
// A failure of the HTTP client: what kind of failure, the request's URL when
// the failure carries it, and the chain of causes from the HTTP stack.
#include <optional>
#include <string>
#include <vector>

namespace vaxel::net {

struct HttpError {
    enum class Kind {
        Builder,   // the request could not be built (bad URL, no host, scheme not allowed)
        Request,   // connecting, TLS, sending, or waiting for the answer's head failed
        Redirect,  // following a redirect failed (too many, a scheme not allowed)
        Body,      // the answer's body could not be read to its end, or is not what was asked for
    };
    Kind kind = Kind::Request;
    std::optional<std::string> url;   // the full request URL, query included
    std::vector<std::string> causes;  // outermost first; "operation timed out" for a time-out
    bool timed_out = false;           // the whole-exchange time-out ran out
    bool cancelled = false;           // the caller's stop token asked to stop
};

// "error decoding response body": a body that could not be read or decoded.
inline HttpError body_error(std::vector<std::string> causes = {}) {
    return HttpError{HttpError::Kind::Body, std::nullopt, std::move(causes)};
}

}  // namespace vaxel::net
