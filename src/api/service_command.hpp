#pragma once
// The plain service commands: each one is a description (arguments, method,
// path, how the body or query is built, time-out, whether the reply is kept),
// and one function runs any of them. A new command is a new description.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/request.hpp"
#include "core/app_handle.hpp"
#include "core/command.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace vaxel {

enum class ServiceMethod { Post, Get };

// Kept: the service's JSON goes back to the page (re-written with sorted keys).
// Dropped: a successful answer becomes null; failures still fail.
enum class ServiceReply { Kept, Dropped };

inline constexpr std::chrono::seconds kServiceTimeout{60};

// Where one body member (or query pair) gets its value.
enum class FieldSource {
    Arg,         // the decoded argument, always present
    ArgOrNull,   // the argument, or null when not given: the key is always written
    ArgIfGiven,  // the argument; the key is left out when not given
    ArgOr,       // the argument, or `value` when not given
    PageLimit,   // the argument or `value` (default), then 0 -> 1 and above `max` -> `max`
    Constant,    // always `value`
    NonBlank,    // the text as given, left out when absent or only white space
};

struct ServiceField {
    std::string_view key;  // body key or query name
    std::string_view arg;  // argument key it is filled from
    FieldSource source = FieldSource::Arg;
    Json value = nullptr;
    std::uint32_t max = 0;
};

// Builders for the rows of the table, so each row reads like its rule.
inline ServiceField put(std::string_view key) { return {key, key}; }
inline ServiceField put(std::string_view key, std::string_view arg) { return {key, arg}; }
inline ServiceField or_null(std::string_view key) { return {key, key, FieldSource::ArgOrNull}; }
inline ServiceField if_given(std::string_view key) { return {key, key, FieldSource::ArgIfGiven}; }
inline ServiceField or_value(std::string_view key, Json fallback) {
    return {key, key, FieldSource::ArgOr, std::move(fallback)};
}
inline ServiceField page_limit(std::string_view key, std::uint32_t fallback, std::uint32_t max) {
    return {key, key, FieldSource::PageLimit, Json(fallback), max};
}
inline ServiceField constant(std::string_view key, Json value) {
    return {key, {}, FieldSource::Constant, std::move(value)};
}
inline ServiceField non_blank(std::string_view key) { return {key, key, FieldSource::NonBlank}; }

struct ServiceCommand {
    std::string_view name;
    std::vector<ArgSpec> args;  // decoded by the dispatcher, in this order
    ServiceMethod method = ServiceMethod::Post;
    std::string_view path;
    // POST: the members of the body object ({} when empty). GET: the query
    // pairs, in this order (no "?" when empty).
    std::vector<ServiceField> fields;
    ServiceReply reply = ServiceReply::Kept;
    std::chrono::seconds timeout = kServiceTimeout;
    // When set, this argument's value is the whole body and `fields` is unused.
    std::string_view whole_body = {};
};

// One request as the helpers send it.
struct ServiceRequest {
    ServiceMethod method = ServiceMethod::Post;
    std::string path;
    Json body = nullptr;  // POST only
    QueryPairs query;     // GET only
    std::chrono::seconds timeout = kServiceTimeout;
};

// Sends a request and answers the service's JSON as the page's reply
// (write_reply's text) or the helper's error text.
using ServiceSender = std::function<Result<std::string>(AppHandle&, const ServiceRequest&)>;

// The real sender: api_post_reply for POST, api_get_reply for GET.
Result<std::string> send_service_request(AppHandle& app, const ServiceRequest& request);

// The request a command sends for already decoded arguments.
ServiceRequest build_service_request(const ServiceCommand& command, const Args& args);

// Builds, sends and shapes the reply: the JSON written compactly, or "null" for
// a dropped reply; a failure is the sender's text unchanged.
Result<std::string> run_service_command(AppHandle& app, const ServiceCommand& command, const Args& args,
                                        const ServiceSender& send);

// Every plain service command's description.
std::span<const ServiceCommand> service_command_descriptions();

// The command-table rows of the descriptions, each run through `send`.
std::vector<CommandSpec> service_command_rows(ServiceSender send);

// True when the UTF-8 text holds nothing but Unicode White_Space characters.
bool is_blank_text(std::string_view text);

}  // namespace vaxel
