#include "api/service_reply.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "core/json_read.hpp"

namespace vaxel {
namespace {

constexpr std::array<bool, 256> needs_escape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

// Whether any of the 8 bytes at `p` is below 0x20, a quotation mark or a
// backslash, tested on all eight at once.
bool word_needs_escape(const char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    return (((word - ones * 0x20) & ~word & highs) | has_zero(word ^ (ones * '"')) | has_zero(word ^ (ones * '\\'))) != 0;
}

void write_escape(unsigned char c, std::string& out) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
}

// Text known to be valid UTF-8, as every string of a parsed document is.
void write_utf8_string(std::string_view s, std::string& out) {
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < s.size();) {
        // Whole words without a byte to escape are skipped; the others are
        // looked at byte by byte.
        while (i + 8 <= s.size() && !word_needs_escape(s.data() + i)) i += 8;
        for (const std::size_t end = std::min(i + 8, s.size()); i < end; ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (!needs_escape[c]) continue;
            out.append(s.data() + run, i - run);
            write_escape(c, out);
            run = i + 1;
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

void write_string(std::string_view s, std::string& out) {
    if (!valid_utf8(s)) {
        // Strings from the JSON reader are valid UTF-8; one built in code may
        // not be, and the library's writer replaces its bad bytes.
        out += compact(Json(std::string(s)));
        return;
    }
    write_utf8_string(s, out);
}

// About the length of the written text (most escapes aside), so a reply is
// written into one allocation: growing a buffer of many megabytes step by
// step costs more than this extra walk.
std::size_t written_size(const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            std::size_t n = 2;
            for (const auto& [key, member] : v.get_ref<const Json::object_t&>())
                n += key.size() + 3 + written_size(member);  // quotes, colon, comma (one too many is fine)
            return n;
        }
        case Json::value_t::array: {
            std::size_t n = 2;
            for (const Json& element : v) n += written_size(element) + 1;
            return n;
        }
        case Json::value_t::string: return v.get_ref<const std::string&>().size() + 8;  // quotes and a few escapes
        default: return 24;
    }
}

template <class Integer>
void write_integer(Integer n, std::string& out) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

void write_value(const Json& v, std::string& out) {
    switch (v.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : v.get_ref<const Json::object_t&>()) {
                if (!first) out += ',';
                first = false;
                write_string(key, out);
                out += ':';
                write_value(member, out);
            }
            out += '}';
            return;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& element : v) {
                if (!first) out += ',';
                first = false;
                write_value(element, out);
            }
            out += ']';
            return;
        }
        case Json::value_t::string: write_string(v.get_ref<const std::string&>(), out); return;
        case Json::value_t::number_integer: write_integer(v.get<std::int64_t>(), out); return;
        case Json::value_t::number_unsigned: write_integer(v.get<std::uint64_t>(), out); return;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
        case Json::value_t::null: out += "null"; return;
        default:
            // Floating-point numbers (and anything rarer) keep the library's exact form.
            out += compact(v);
            return;
    }
}

// Writes a parsed document as write_reply writes the tree parse_json builds
// from it: members sorted by key, a repeated key keeping its last value, and
// the reader's nesting limit kept (false when the document breaks it).
class DocumentWriter {
public:
    explicit DocumentWriter(std::string& out) : out_(out) {}

    bool write(simdjson::dom::element element, std::size_t levels) {
        using Type = simdjson::dom::element_type;
        switch (element.type()) {
            case Type::ARRAY: {
                if (levels == max_json_depth) return false;
                out_ += '[';
                bool first = true;
                const simdjson::dom::array items = element.get_array().value_unsafe();
                for (simdjson::dom::element item : items) {
                    if (!first) out_ += ',';
                    first = false;
                    if (!write(item, levels + 1)) return false;
                }
                out_ += ']';
                return true;
            }
            case Type::OBJECT: {
                if (levels == max_json_depth) return false;
                const simdjson::dom::object members = element.get_object().value_unsafe();
                return write_object(members, levels);
            }
            case Type::STRING: write_utf8_string(element.get_string().value_unsafe(), out_); return true;
            case Type::INT64: write_integer(element.get_int64().value_unsafe(), out_); return true;
            case Type::UINT64: write_integer(element.get_uint64().value_unsafe(), out_); return true;
            // Floating-point numbers keep the library's exact form.
            case Type::DOUBLE: out_ += compact(Json(element.get_double().value_unsafe())); return true;
            case Type::BOOL: out_ += element.get_bool().value_unsafe() ? "true" : "false"; return true;
            case Type::NULL_VALUE: out_ += "null"; return true;
        }
        return false;
    }

private:
    struct Member {
        std::string_view key;
        simdjson::dom::element value;
    };

    bool write_object(simdjson::dom::object object, std::size_t levels) {
        // The members of every open object share one stack; this object's are
        // those from `begin` on, sorted in place (stable: of equal keys the
        // last one written in the text is last).
        const std::size_t begin = members_.size();
        for (auto field : object) members_.push_back({field.key, field.value});
        const auto by_key = [](const Member& a, const Member& b) { return a.key < b.key; };
        std::stable_sort(members_.begin() + static_cast<std::ptrdiff_t>(begin), members_.end(), by_key);
        const std::size_t end = members_.size();
        bool ok = true, first = true;
        out_ += '{';
        for (std::size_t i = begin; ok && i < end; ++i) {
            if (i + 1 < end && members_[i + 1].key == members_[i].key) {
                ok = within_limit(members_[i].value, levels + 1);  // a later value wins, but this one was read too
                continue;
            }
            if (!first) out_ += ',';
            first = false;
            write_utf8_string(members_[i].key, out_);
            out_ += ':';
            ok = write(members_[i].value, levels + 1);
        }
        out_ += '}';
        members_.resize(begin);
        return ok;
    }

    static bool within_limit(simdjson::dom::element element, std::size_t levels) {
        using Type = simdjson::dom::element_type;
        if (element.type() == Type::ARRAY) {
            if (levels == max_json_depth) return false;
            const simdjson::dom::array items = element.get_array().value_unsafe();
            for (simdjson::dom::element item : items)
                if (!within_limit(item, levels + 1)) return false;
        } else if (element.type() == Type::OBJECT) {
            if (levels == max_json_depth) return false;
            const simdjson::dom::object members = element.get_object().value_unsafe();
            for (auto field : members)
                if (!within_limit(field.value, levels + 1)) return false;
        }
        return true;
    }

    std::string& out_;
    std::vector<Member> members_;
};

}  // namespace

std::optional<std::string> rewrite_reply(std::string_view text) {
    std::string out;
    const JsonRead read = read_json_document(text, [&](const simdjson::dom::element& root) {
        out.reserve(text.size());  // the reply is about as long as the text it came from
        return DocumentWriter(out).write(root, 0);
    });
    if (read == JsonRead::Read) return out;
    if (read == JsonRead::LargeNumber) {
        if (auto value = parse_json(text)) return write_reply(*value);
    }
    return std::nullopt;
}

std::string write_reply(const Json& value) {
    std::string out;
    out.reserve(written_size(value));
    write_value(value, out);
    return out;
}

}  // namespace vaxel
