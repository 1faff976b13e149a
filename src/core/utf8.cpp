/*
 * Walks bytes as UTF-8, one sequence at a time. The validator and the lossy copy both advance by
 * the length that utf8_sequence_at reports, which is at least 1 and stays inside the text, so
 * their loops end.
 */
#include "core/utf8.hpp"

namespace vaxel {

Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {1, true};
    // The lead byte fixes the length and the range of the second byte, which
    // is what shuts out overlong forms, surrogates and code points past U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Continuation bytes, C0, C1 and F5 to FF start no character, so each is skipped alone.
        return {1, false};
    }
    std::size_t k = 1;
    for (; k < length && at + k < text.size(); ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        // Only the second byte has the narrowed range. E2 82 41 stops at k = 2 and gives {2,
        // false}, so 41 is read next as a character of its own.
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) break;
    }
    return {k, k == length};
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto seq = utf8_sequence_at(text, i);
        if (!seq.valid) return false;
        i += seq.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto seq = utf8_sequence_at(bytes, i);
        if (seq.valid) {
            out.append(bytes.substr(i, seq.length));
        } else {
            out += kReplacementCharacter;
        }
        i += seq.length;
    }
    return out;
}

}  // namespace vaxel
