#pragma once
// The one JSON reader for every text that comes from outside: service answers,
// stream frames, page requests.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/json.hpp"

namespace vaxel {

// Deepest nesting of arrays and objects that the reader accepts. Deeper text is
// refused like any other malformed text, so no value the program holds is deep
// enough for a writer's recursion to exhaust a thread's stack.
constexpr std::size_t max_json_depth = 512;

// One JSON value with only white space after it, nested at most max_json_depth
// levels; none otherwise.
std::optional<Json> parse_json(std::string_view text);

// Whether the bytes are well-formed UTF-8 (checked many bytes at a time).
bool valid_utf8(std::string_view text);

}  // namespace vaxel
