#pragma once
// The one JSON reader for every text that comes from outside: service answers,
// stream frames, page requests.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "core/json.hpp"

namespace simdjson::dom {
class element;
}

namespace vaxel {

// Deepest nesting of arrays and objects that the reader accepts. Deeper text is
// refused like any other malformed text, so no value the program holds is deep
// enough for a writer's recursion to exhaust a thread's stack.
constexpr std::size_t max_json_depth = 512;

// One JSON value with only white space after it, nested at most max_json_depth
// levels; none otherwise. One UTF-8 byte order mark before it is skipped.
std::optional<Json> parse_json(std::string_view text);

// How read_json_document ended.
enum class JsonRead {
    Read,        // the document was handed over and its reader accepted it
    Malformed,   // not one JSON value, nested too deep, or refused by the reader
    LargeNumber  // an integer past 64 bits: only parse_json reads those
};

// The document parse_json would read, under the same limits, handed to `use`
// (valid only during the call) without building a tree. `use` walks it and
// returns false to refuse it: it keeps the nesting limit itself for the empty
// arrays and objects one level past max_json_depth, which the parser lets by.
JsonRead read_json_document(std::string_view text, const std::function<bool(const simdjson::dom::element&)>& use);

// Whether the bytes are well-formed UTF-8 (checked many bytes at a time).
bool valid_utf8(std::string_view text);

}  // namespace vaxel
