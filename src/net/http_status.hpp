#pragma once
// The three pieces from which every request error text is built.
#include <string>

#include "net/http_error.hpp"

namespace vaxel::net {

// Whether an answer's status is a success (2xx).
inline bool is_success_status(int status) { return status >= 200 && status <= 299; }

// "404 Not Found"; "599 <unknown status code>" for a code without a registered phrase.
std::string http_status_text(int status);

// The client's one-line description of a failure: a phrase for its kind, then
// " for url (<url>)" when the failure carries its request's URL. Never the causes.
//   "builder error", "error sending request", "error following redirect",
//   "error decoding response body"
std::string http_error_text(const HttpError& error);

// http_error_text, then ": " and each cause's text in turn.
std::string error_chain_text(const HttpError& error);

}  // namespace vaxel::net
