/*
 * Converts a call's JSON arguments into typed values by a command's argument list. decode_args
 * walks the list, decode_arg finds each key and settles missing and null values, and a converter
 * for the kind checks the type and range. Inner functions return a bare reason, and decode_args
 * alone adds the key and command around it.
 */
#include "core/args.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>

namespace vaxel {
namespace {

// What a JSON value is, in the words of a type-mismatch description; strings
// are written JSON-escaped so the description stays on one line.
std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return fmt::format("integer `{}`", compact(value));
        case Json::value_t::number_float: return fmt::format("floating point `{}`", compact(value));
        case Json::value_t::string: return fmt::format("string {}", compact(value));
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "binary data";
    }
}

// For a value of the wrong JSON type: the string "5" for a U32 gives: invalid type: string "5",
// expected an unsigned 32-bit integer.
std::string invalid_type(const Json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

// For an integer that has the right type but is out of range, such as 4294967296 or -1 for a U32.
std::string invalid_value(const Json& value, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", describe(value), expected);
}

constexpr std::string_view kString = "a string";
constexpr std::string_view kU32 = "an unsigned 32-bit integer";
constexpr std::string_view kI64 = "a signed 64-bit integer";
constexpr std::string_view kList = "a list of strings";

Result<Args::Value> to_string(const Json& v) {
    if (!v.is_string()) return fail(invalid_type(v, kString));
    return Args::Value(v.get<std::string>());
}

// Integers only: a number written with a fraction or exponent is a float to
// the reader and never an integer, even when its value is whole.
Result<Args::Value> to_u32(const Json& v) {
    // nlohmann's is_number_integer is also true for unsigned values, so the unsigned test has to
    // come first.
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > std::numeric_limits<std::uint32_t>::max()) return fail(invalid_value(v, kU32));
        return Args::Value(static_cast<std::uint32_t>(n));
    }
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n < 0 || n > std::numeric_limits<std::uint32_t>::max()) return fail(invalid_value(v, kU32));
        return Args::Value(static_cast<std::uint32_t>(n));
    }
    return fail(invalid_type(v, kU32));
}

Result<Args::Value> to_i64(const Json& v) {
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        // Checked while still unsigned: 9223372036854775808 is one past the limit and would turn
        // negative in the cast.
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return fail(invalid_value(v, kI64));
        return Args::Value(static_cast<std::int64_t>(n));
    }
    // What is left is stored as a signed 64-bit integer already, so no range check is needed.
    if (v.is_number_integer()) return Args::Value(v.get<std::int64_t>());
    return fail(invalid_type(v, kI64));
}

Result<Args::Value> to_string_list(const Json& v) {
    if (!v.is_array()) return fail(invalid_type(v, kList));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Json& element = v[i];
        // One bad element fails the whole list. The index counts from zero: ["a",5] reports list
        // element 1.
        if (!element.is_string())
            return fail(fmt::format("{} in list element {}", invalid_type(element, kString), i));
        out.push_back(element.get<std::string>());
    }
    return Args::Value(std::move(out));
}

bool is_optional(ArgKind kind) {
    return kind == ArgKind::OptText || kind == ArgKind::OptU32 || kind == ArgKind::OptJson;
}

}  // namespace

std::string invoke_error_text(std::string_view key, std::string_view command, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
    return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
    return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command,
                       key);
}

Result<Args::Value> decode_arg(std::string_view command, std::string_view key, ArgKind kind, const Json& args) {
    const Json* found = nullptr;
    // Arguments that are not an object leave found null, so every key counts as missing.
    if (args.is_object()) {
        auto it = args.find(key);
        if (it != args.end()) found = &*it;
    }

    // Missing, or null where null means "not given".
    if (found == nullptr || (found->is_null() && kind != ArgKind::Json)) {
        if (is_optional(kind)) return Args::Value(std::monostate{});
        // A null for a required kind passes this line and fails in its converter as an invalid
        // type, which tells the page it was given but unusable. Kind Json keeps null as a real
        // value, while OptJson has turned it into absent above.
        if (found == nullptr) return fail(missing_key_reason(command, key));
    }

    const Json& v = *found;
    switch (kind) {
        case ArgKind::Text:
        case ArgKind::OptText: return to_string(v);
        case ArgKind::U32:
        case ArgKind::OptU32: return to_u32(v);
        case ArgKind::I64: return to_i64(v);
        case ArgKind::Json:
        case ArgKind::OptJson: return Args::Value(v);
        case ArgKind::TextList: return to_string_list(v);
    }
    // Reached only by a kind outside the enumerators. The switch has no default, so compilers can
    // warn when a new kind lacks a case.
    return fail("unknown argument kind");
}

Result<Args> decode_args(std::string_view command, std::span<const ArgSpec> specs, const std::optional<Json>& args) {
    Args out;
    for (const ArgSpec& spec : specs) {
        // Tested inside the loop, so a command without arguments accepts a raw bytes payload, and
        // otherwise the first key is the one named.
        if (!args) return fail(invoke_error_text(spec.key, command, bytes_payload_reason(command, spec.key)));
        auto value = decode_arg(command, spec.key, spec.kind, *args);
        if (!value) return fail(invoke_error_text(spec.key, command, value.error()));
        // An absent optional is stored as monostate, which Args::has and the opt getters treat
        // like a key that was never set.
        out.set(spec.key, std::move(*value));
    }
    return out;
}

}  // namespace vaxel
