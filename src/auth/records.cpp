/*
 * Turns JSON text into the token records and the records back into JSON. read_record drives
 * nlohmann's SAX parser with a StrictRecordReader, which works from a table of field specs and
 * keeps one value slot per field. The deserializers then pick values by index, so a table's order
 * and those indexes must agree. The reader tracks nesting depth: depth 1 fills fields, and
 * anything deeper belongs to an unknown member and is skipped. A callback that returns false stops
 * the parse, and the text left in error_ becomes the failure.
 */
#include "auth/records.hpp"

#include <array>
#include <span>
#include <variant>

#include <fmt/format.h>

#include "core/json.hpp"

namespace vaxel {
namespace {

enum class FieldType { Text, OptText, Count, OptCount };

struct FieldSpec {
    std::string_view name;
    FieldType type;
};

// One field as read: absent (never given or null), a text or a count.
using FieldValue = std::variant<std::monostate, std::string, std::uint64_t>;

constexpr bool is_optional(FieldType t) { return t == FieldType::OptText || t == FieldType::OptCount; }

// Reads a record with a fixed field list from a JSON object or array, with the
// strict rules of the header. Events arrive from nlohmann's SAX parser, which
// already rejects malformed JSON, trailing commas and trailing content.
class StrictRecordReader final : public nlohmann::json_sax<Json> {
public:
    // The span is not a copy, so the field table must outlive the reader. Each value starts as
    // monostate, which is how a field that is never given later reads as absent.
    explicit StrictRecordReader(std::span<const FieldSpec> fields)
        : fields_(fields), values_(fields.size()), seen_(fields.size(), false) {}

    // Moves the values out, so it is called once, after a successful parse.
    std::vector<FieldValue> take() { return std::move(values_); }
    const std::string& error() const { return error_; }

    bool null() override { return scalar(FieldValue{}, Kind::Null); }
    bool boolean(bool) override { return scalar(FieldValue{}, Kind::Other); }
    bool number_integer(number_integer_t) override { return scalar(FieldValue{}, Kind::Other); }  // negative
    bool number_unsigned(number_unsigned_t v) override { return scalar(FieldValue{std::uint64_t{v}}, Kind::Count); }
    // Besides 1.0 and 1e3, an integer literal beyond 64 bits such as 18446744073709551616 arrives
    // here, because nlohmann falls back to a float; a count therefore rejects it instead of
    // wrapping.
    bool number_float(number_float_t, const string_t&) override { return scalar(FieldValue{}, Kind::Other); }
    bool string(string_t& v) override { return scalar(FieldValue{std::move(v)}, Kind::Text); }
    bool binary(binary_t&) override { return scalar(FieldValue{}, Kind::Other); }

    bool start_object(std::size_t) override { return open(Container::Object); }
    bool start_array(std::size_t) override { return open(Container::Array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        // Names inside an unknown member's nested object must not select a field.
        if (depth_ != 1) return true;
        // Without this reset, the value of an unknown name would land in the field named before
        // it.
        current_ = -1;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].name == name) current_ = static_cast<int>(i);
        }
        if (current_ >= 0) {
            // Only names in the table are tracked, so an unknown name may repeat.
            if (seen_[current_]) return fail(fmt::format("duplicate field `{}`", name));
            seen_[current_] = true;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        if (error_.empty()) error_ = e.what();
        return false;
    }

private:
    enum class Container { Object, Array };
    enum class Kind { Null, Text, Count, Other };

    // The field that a value at depth 1 fills, or -1 for an unknown member.
    int target() {
        if (top_ == Container::Object) return current_;
        // Moves the position on, so target must run exactly once for each element; close relies on
        // the final count.
        return static_cast<int>(next_element_++);
    }

    bool open(Container kind) {
        if (depth_ == 0) {
            top_ = kind;
        } else if (depth_ == 1) {
            int field = target();
            // The range check comes before fields_ is indexed, here and in scalar.
            if (top_ == Container::Array && field >= static_cast<int>(fields_.size()))
                return fail("too many elements");
            // No field type holds a container, so a known field fails at once. An unknown member
            // only raises the depth until its matching close.
            if (field >= 0) return fail(fmt::format("invalid type for `{}`", fields_[field].name));
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (depth_ != 0) return true;
        if (top_ == Container::Array) {
            // Array form has no names, so even a trailing optional must be written as null:
            // ["a",null,5] fits the stored token table, ["a",5] fails.
            if (next_element_ != fields_.size()) return fail("wrong number of elements");
            return true;
        }
        // Object form may leave optionals out; their slots keep monostate.
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (!seen_[i] && !is_optional(fields_[i].type)) return fail(fmt::format("missing field `{}`", fields_[i].name));
        }
        return true;
    }

    // Takes every non-container value. The field's type must match the kind exactly, without
    // conversion: the string "5" does not fill a count, and null fills optional fields only.
    bool scalar(FieldValue value, Kind kind) {
        if (depth_ == 0) return fail("expected an object or an array");
        if (depth_ > 1) return true;  // inside an unknown member
        int field = target();
        if (top_ == Container::Array && field >= static_cast<int>(fields_.size())) return fail("too many elements");
        if (field < 0) return true;
        const FieldType type = fields_[field].type;
        const bool ok = (kind == Kind::Null && is_optional(type)) ||
                        (kind == Kind::Text && (type == FieldType::Text || type == FieldType::OptText)) ||
                        (kind == Kind::Count && (type == FieldType::Count || type == FieldType::OptCount));
        if (!ok) return fail(fmt::format("invalid type for `{}`", fields_[field].name));
        values_[field] = std::move(value);
        return true;
    }

    // Hides vaxel's free fail inside this class: it records the text and returns the false that
    // stops the parser.
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }

    std::span<const FieldSpec> fields_;
    std::vector<FieldValue> values_;
    std::vector<bool> seen_;
    int depth_ = 0;
    Container top_ = Container::Object;
    // Index of the field named by the latest depth 1 key, or -1 when that name is unknown.
    int current_ = -1;
    std::size_t next_element_ = 0;
    std::string error_;
};

// On success the result has one value per entry of fields, in table order, with types already
// checked. Exceptions from the parser become failures here, so none of the std::exception family
// leaves this function.
Result<std::vector<FieldValue>> read_record(std::string_view text, std::span<const FieldSpec> fields) {
    StrictRecordReader reader(fields);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, true);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (!ok) return fail(reader.error().empty() ? std::string("invalid JSON") : reader.error());
    return reader.take();
}

// Moves the string out of the slot, so a slot is read once.
std::optional<std::string> opt_text(FieldValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
    return std::nullopt;
}

std::optional<std::uint64_t> opt_count(const FieldValue& v) {
    if (auto* n = std::get_if<std::uint64_t>(&v)) return *n;
    return std::nullopt;
}

// The order serves twice: it is the element order of the array form and the index order used by
// deserialize_stored_tokens.
constexpr std::array<FieldSpec, 3> stored_token_fields{{
    {"access_token", FieldType::Text},
    {"refresh_token", FieldType::OptText},
    {"expires_at", FieldType::Count},
}};

constexpr std::array<FieldSpec, 3> token_response_fields{{
    {"access_token", FieldType::Text},
    {"refresh_token", FieldType::OptText},
    {"expires_in", FieldType::OptCount},
}};

}  // namespace

Result<StoredTokens> deserialize_stored_tokens(std::string_view text) {
    auto values = read_record(text, stored_token_fields);
    if (!values) return fail(values.error());
    auto& v = *values;
    // The two dereferences rely on read_record having failed already when a Text or Count field is
    // missing or null.
    return StoredTokens{*opt_text(v[0]), opt_text(v[1]), *opt_count(v[2])};
}

Result<TokenResponse> deserialize_token_response(std::string_view bytes) {
    auto values = read_record(bytes, token_response_fields);
    if (!values) return fail(values.error());
    auto& v = *values;
    return TokenResponse{*opt_text(v[0]), opt_text(v[1]), opt_count(v[2])};
}

std::string json_string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string serialize_stored_tokens(const StoredTokens& tokens) {
    // Doubled braces are fmt's escape for literal ones. The names and types must stay in step with
    // stored_token_fields, or a saved entry no longer reads back.
    return fmt::format(R"({{"access_token":{},"refresh_token":{},"expires_at":{}}})",
                       json_string_literal(tokens.access_token),
                       tokens.refresh_token ? json_string_literal(*tokens.refresh_token) : std::string("null"),
                       tokens.expires_at);
}

std::string serialize_auth_status(const AuthStatus& status) {
    return fmt::format(R"({{"signedIn":{},"expiresAt":{}}})", status.signed_in ? "true" : "false",
                       status.expires_at ? std::to_string(*status.expires_at) : std::string("null"));
}

}  // namespace vaxel
