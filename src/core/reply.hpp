#pragma once
// Reply texts as the page receives them.
#include <string>

#include "core/json.hpp"

namespace vaxel {

// A JSON value: compact, object members in ascending byte order.
inline std::string reply_json(const Json& value) { return compact(value); }
// A record keeps its declared member order.
inline std::string reply_record(const OrderedJson& record) { return compact(record); }
inline std::string reply_null() { return "null"; }

}  // namespace vaxel
