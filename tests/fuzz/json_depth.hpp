#pragma once
// How deeply a value nests (a scalar is 0, [] is 1).
#include <algorithm>
#include <cstddef>

#include "core/json.hpp"

inline std::size_t json_depth(const vaxel::Json& value) {
    if (!value.is_structured()) return 0;
    std::size_t deepest = 0;
    for (const auto& item : value) deepest = std::max(deepest, json_depth(item));
    return deepest + 1;
}
