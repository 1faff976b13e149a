#pragma once
// Percent-decoding: "%" and two hexadecimal digits (either case) become that
// byte; any other "%" stays as written. The answer is bytes, "%00" included:
// a caller that wants text or a path checks it afterwards.
#include <string>
#include <string_view>

namespace vaxel {

// Form data (application/x-www-form-urlencoded) writes a space as "+"; URLs
// and paths do not.
enum class PlusSign { Kept, Space };

std::string percent_decode(std::string_view text, PlusSign plus = PlusSign::Kept);

}  // namespace vaxel
