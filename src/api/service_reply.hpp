#pragma once
// Writing a service reply for the page: compact JSON, object members in
// ascending byte order, strings escaping only the quotation mark, the
// backslash and the control characters below U+0020. The same text as
// compact(), written several times faster for the large replies (reports of
// many megabytes) that pass through the plain service commands.
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace vaxel {

std::string write_reply(const Json& value);

// The reply for a service's JSON text: write_reply(*parse_json(text)), byte for
// byte, written straight from the parsed document without building the tree;
// none for text that parse_json refuses.
std::optional<std::string> rewrite_reply(std::string_view text);

}  // namespace vaxel
