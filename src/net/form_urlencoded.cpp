/*
 * Converts between name/value pairs and form text byte by byte. Components are encoded before the
 * separators go in and decoded only after splitting, so an escaped "&" or "=" never splits a pair.
 */
#include "net/form_urlencoded.hpp"

#include "core/percent_decode.hpp"
#include "core/utf8.hpp"

namespace vaxel::net {
namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

bool kept_as_is(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

std::string decode_component(std::string_view text) { return utf8_lossy(percent_decode(text, PlusSign::Space)); }

}  // namespace

std::string form_urlencode_component(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, since a negative char would index outside hex_digits: byte 0xC3 gives 12 and
        // 3, hence "%C3".
        auto c = static_cast<unsigned char>(ch);
        if (kept_as_is(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex_digits[c >> 4];
            out += hex_digits[c & 0xF];
        }
    }
    return out;
}

std::string form_urlencode(const FormPairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        // Even a pair of empty strings leaves "=" in out, so the next pair still gets its "&".
        if (!out.empty()) out += '&';
        out += form_urlencode_component(name);
        out += '=';
        out += form_urlencode_component(value);
    }
    return out;
}

FormPairs form_urldecode(std::string_view query) {
    FormPairs pairs;
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (piece.empty()) continue;
        auto eq = piece.find('=');
        std::string_view name = piece.substr(0, eq);
        // "a" and "a=" both give an empty value; "a=b=c" gives "b=c".
        std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
        pairs.emplace_back(decode_component(name), decode_component(value));
    }
    return pairs;
}

}  // namespace vaxel::net
