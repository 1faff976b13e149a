/*
 * Turns status codes and HttpError values into text, with no state beyond a constant table. Error
 * texts are built in layers: a fixed phrase for the kind, then the URL, then the causes, so a
 * change to an inner layer also shows in the outer ones. Status texts take a separate path, a
 * lookup by number.
 */
#include "net/http_status.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace vaxel::net {
namespace {

// Registered reason phrases in the wording of RFC 7231 and its companions.
constexpr std::pair<int, std::string_view> reason_phrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// The views returned point at string literals, so they stay valid after the call.
constexpr std::string_view kind_phrase(HttpError::Kind kind) {
    switch (kind) {
        case HttpError::Kind::Builder: return "builder error";
        case HttpError::Kind::Request: return "error sending request";
        case HttpError::Kind::Redirect: return "error following redirect";
        case HttpError::Kind::Body: return "error decoding response body";
    }
    // Reached only for a value outside the four enumerators, such as one made by a cast; without
    // it the function would run off its end, which is undefined.
    return "error sending request";
}

}  // namespace

std::string http_status_text(int status) {
    // A linear search on the code alone, so the table's order does not matter to it.
    auto it = std::ranges::find(reason_phrases, status, &std::pair<int, std::string_view>::first);
    // The end check must come before the entry is read. 306 has no entry, so it gives "306
    // <unknown status code>".
    std::string_view phrase = it == std::ranges::end(reason_phrases) ? std::string_view("<unknown status code>") : it->second;
    return fmt::format("{} {}", status, phrase);
}

std::string http_error_text(const HttpError& error) {
    std::string text(kind_phrase(error.kind));
    // Tests presence, not content: a URL that is set but empty still adds " for url ()".
    if (error.url) text += fmt::format(" for url ({})", *error.url);
    return text;
}

// The timed_out and cancelled flags are not read here, so a time-out shows only through its cause.
// A Request failure without a URL and with the single cause "operation timed out" gives "error
// sending request: operation timed out"; with no causes the text equals http_error_text.
std::string error_chain_text(const HttpError& error) {
    std::string text = http_error_text(error);
    for (const auto& cause : error.causes) {
        text += ": ";
        text += cause;
    }
    return text;
}

}  // namespace vaxel::net
