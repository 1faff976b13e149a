#pragma once
// JSON text nested `depth` levels: arrays and objects taking turns, a number at the bottom.
#include <string>

namespace vaxel::testing {

inline std::string nested_json(std::size_t depth) {
    std::string open, close;
    for (std::size_t level = 0; level < depth; ++level) {
        open += level % 2 ? "{\"k\":" : "[";
        close.insert(0, level % 2 ? "}" : "]");
    }
    return open + "1" + close;
}

}  // namespace vaxel::testing
