#pragma once
// Writing a service reply for the page: compact JSON, object members in
// ascending byte order, strings escaping only the quotation mark, the
// backslash and the control characters below U+0020. The same text as
// compact(), written several times faster for the large replies (reports of
// many megabytes) that pass through the plain service commands.
#include <string>

#include "core/json.hpp"

namespace vaxel {

std::string write_reply(const Json& value);

}  // namespace vaxel
