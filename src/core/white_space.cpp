#include "core/white_space.hpp"

#include "core/utf8.hpp"

namespace vaxel {
namespace {

// The code point of one well-formed sequence.
char32_t code_point(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    char32_t cp = sequence.size() == 1 ? lead : lead & (0x7F >> sequence.size());
    for (std::size_t k = 1; k < sequence.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    return cp;
}

// Whether text[at, at + length) is exactly one white-space character.
bool white_space_at(std::string_view text, std::size_t at, std::size_t length) {
    const auto sequence = utf8_sequence_at(text, at);
    return sequence.valid && sequence.length == length && is_white_space(code_point(text.substr(at, length)));
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t length = utf8_sequence_at(text, begin).length;
        if (!white_space_at(text, begin, length)) break;
        begin += length;
    }
    // From the end, one character back at a time: at most three continuation bytes behind its lead.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t lead = end - 1;
        while (lead > begin && end - lead < 4 && is_continuation(text[lead])) --lead;
        if (!white_space_at(text, lead, end - lead)) break;
        end = lead;
    }
    return text.substr(begin, end - begin);
}

}  // namespace vaxel
