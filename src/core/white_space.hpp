#pragma once
// Unicode White_Space, trimmed from the ends of texts that people type and
// that the service and web pages send.
#include <string_view>

namespace vaxel {

bool is_white_space(char32_t code_point);

// `text` (UTF-8) without White_Space characters at either end; bytes that are
// not well-formed UTF-8 count as text, never as space.
std::string_view trim_white_space(std::string_view text);

}  // namespace vaxel
