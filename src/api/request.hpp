#pragma once
// The service request helpers: one request each with the user's access token,
// answered with a JSON value (null for a 204 to a POST) or one error text.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_handle.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace vaxel {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

Result<Json> api_post_with_timeout(AppHandle& app, std::string_view path, Json body, std::chrono::seconds timeout);
Result<Json> api_post(AppHandle& app, std::string_view path, Json body);
Result<Json> api_get(AppHandle& app, std::string_view path, const QueryPairs& query);

// The same requests answered with the reply the page gets: the JSON written by
// write_reply ("null" for a 204 to a POST), read without building a tree.
// Errors are the same texts.
Result<std::string> api_post_reply(AppHandle& app, std::string_view path, Json body, std::chrono::seconds timeout);
Result<std::string> api_get_reply(AppHandle& app, std::string_view path, const QueryPairs& query);

// Percent-encodes one path segment (an id placed in a request path).
std::string encode_path_segment(std::string_view segment);

}  // namespace vaxel
