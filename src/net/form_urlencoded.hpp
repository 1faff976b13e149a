#pragma once
// application/x-www-form-urlencoded, as the URL Standard writes and reads it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vaxel::net {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// One name or value: ASCII letters, digits and "*-._" as they are, a space as
// "+", every other byte as "%" and two upper-case hexadecimal digits.
std::string form_urlencode_component(std::string_view text);

// name=value pairs joined by "&", in the order given.
std::string form_urlencode(const FormPairs& pairs);

// Splits at "&" (empty pieces skipped) and the first "="; "+" becomes a space,
// percent escapes are decoded (a malformed one stays as written), and the
// bytes are read as UTF-8 with ill-formed sequences replaced by U+FFFD.
FormPairs form_urldecode(std::string_view query);

}  // namespace vaxel::net
