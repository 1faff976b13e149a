#include "api/service_reply.hpp"

#include <charconv>
#include <string_view>

namespace vaxel {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The length of the valid UTF-8 sequence that starts at s[i] (a byte of 0x80
// or above), or 0 when it is not one: overlong forms, surrogates and values
// past U+10FFFF are not UTF-8.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    char32_t cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void write_string(std::string_view s, std::string& out) {
    const std::size_t mark = out.size();
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_sequence(s, i);
            if (n == 0) {
                // Strings from the JSON reader are valid UTF-8; one built in code
                // may not be, and the library's writer replaces its bad bytes.
                out.resize(mark);
                out += compact(Json(std::string(s)));
                return;
            }
            i += n;
            continue;
        }
        if (!needs_escape(c)) {
            ++i;
            continue;
        }
        out.append(s.data() + run, i - run);
        run = ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            }
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

// About the length of the written text (escapes in keys aside), so a reply is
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
        case Json::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            std::size_t escapes = 0;
            for (unsigned char c : s) escapes += (c < 0x20) | (c == '"') | (c == '\\');
            return s.size() + 2 + 5 * escapes;
        }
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

}  // namespace

std::string write_reply(const Json& value) {
    std::string out;
    out.reserve(written_size(value));
    write_value(value, out);
    return out;
}

}  // namespace vaxel
