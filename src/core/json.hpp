#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace vaxel {

// Objects keep their members in ascending byte order of their keys.
using Json = nlohmann::json;
// Members stay in the order they were added (records with a declared order).
using OrderedJson = nlohmann::ordered_json;

// Compact JSON text; invalid UTF-8 in strings is replaced, never thrown.
inline std::string compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
inline std::string compact(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace vaxel
