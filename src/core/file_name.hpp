#pragma once
// File names suggested from outside (the service, the page) cut to one
// component, so that they can only name a file in the folder the user picks.
#include <string>
#include <string_view>

namespace vaxel {

// The text after the last of `separators`, with NUL bytes dropped; "." and
// ".." give the empty name.
std::string bare_file_name(std::string_view suggested, std::string_view separators);

}  // namespace vaxel
