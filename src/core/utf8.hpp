#pragma once
// Reading bytes as UTF-8 by the Unicode Standard's rules: no overlong forms,
// no surrogates (U+D800 to U+DFFF), nothing past U+10FFFF, no sequence cut
// short.
#include <cstddef>
#include <string>
#include <string_view>

namespace vaxel {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// What starts at one position: a well-formed character of `length` bytes, or
// (not `valid`) a maximal ill-formed subpart of `length` bytes, at least one.
struct Utf8Sequence {
    std::size_t length;
    bool valid;
};

// The sequence at text[at]; `at` must be inside the text.
Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at);

bool is_valid_utf8(std::string_view text);

// The text with every maximal ill-formed subpart replaced by one U+FFFD, as
// browsers decode it.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vaxel
