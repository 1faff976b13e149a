/*
 * Reduces a suggested path to its last component, which may be empty.
 */
#include "core/file_name.hpp"

#include <algorithm>

namespace vaxel {

std::string bare_file_name(std::string_view suggested, std::string_view separators) {
    const auto cut = suggested.find_last_of(separators);
    std::string name(cut == std::string_view::npos ? suggested : suggested.substr(cut + 1));
    std::erase(name, '\0');
    // Tested after NUL removal, so dot, NUL, dot is caught as well.
    if (name == "." || name == "..") name.clear();
    return name;
}

}  // namespace vaxel
