#pragma once
// JSON text nested `depth` levels: arrays and objects taking turns, a number at the bottom.
#include <string>

namespace vaxel::testing {

inline std::string nested_json(std::size_t depth) {
    std::string text;
    for (std::size_t level = 0; level < depth; ++level) text += level % 2 ? "{\"k\":" : "[";
    text += '1';
    // Closed from the innermost level out; built by appending, so deep texts stay linear.
    for (std::size_t level = depth; level-- > 0;) text += level % 2 ? '}' : ']';
    return text;
}

}  // namespace vaxel::testing
