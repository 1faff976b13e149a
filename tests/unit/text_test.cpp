// The ground layer's text helpers: percent-decoding, UTF-8, file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_name.hpp"
#include "core/percent_decode.hpp"
#include "core/utf8.hpp"
#include "core/white_space.hpp"

namespace vaxel {
namespace {

using namespace std::string_literals;

TEST(PercentDecode, decodes_well_formed_escapes_and_keeps_the_rest_as_written) {
    const struct {
        std::string text;
        PlusSign plus;
        std::string bytes;
    } cases[] = {
        {"a%20b", PlusSign::Kept, "a b"},
        {"%4a%4A%7e", PlusSign::Kept, "JJ~"},
        {"%00", PlusSign::Kept, "\0"s},
        {"%FF%fe", PlusSign::Kept, "\xFF\xFE"},
        {"%2541", PlusSign::Kept, "%41"},  // decoded once, never twice
        {"%zz%4g%g4", PlusSign::Kept, "%zz%4g%g4"},
        {"%%41", PlusSign::Kept, "%A"},
        {"ab%4", PlusSign::Kept, "ab%4"},  // cut short at the end
        {"ab%", PlusSign::Kept, "ab%"},
        {"", PlusSign::Kept, ""},
        {"a+b", PlusSign::Kept, "a+b"},
        {"a+b%2B", PlusSign::Space, "a b+"},  // form data: "+" is a space, "%2B" a plus
        {"+%+", PlusSign::Space, " % "},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode(c.text, c.plus), c.bytes) << c.text;
}

TEST(Utf8, well_formed_text_passes_and_each_maximal_ill_formed_part_is_one_replacement) {
    const std::string r(kReplacementCharacter);
    const struct {
        std::string bytes;
        std::string lossy;  // equal to `bytes` exactly when they are valid UTF-8
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"\0"s, "\0"s},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},  // U+D7FF, U+E000, U+FFFF
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},                                          // U+10FFFF
        {"a\x80" "b", "a" + r + "b"},                                                      // lone continuation
        {"\xC0\xAF", r + r},                                                               // overlong "/"
        {"\xC1\xBF", r + r},
        {"\xE0\x80\xAF", r + r + r},
        {"\xE0\x9F\xBF", r + r + r},  // U+07FF in three bytes
        {"\xF0\x80\x80\xAF", r + r + r + r},
        {"\xF0\x8F\xBF\xBF", r + r + r + r},  // U+FFFF in four bytes
        {"\xED\xA0\x80", r + r + r},          // surrogates
        {"\xED\xBF\xBF", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\xF5\x80\x80\x80", r + r + r + r},
        {"\xFF\xFE", r + r},
        {"\xF8\x88\x80\x80\x80", r + r + r + r + r},  // five-byte form
        {"\xF0\x9F\x98", r},                          // cut short at the end
        {"\xC3", r},
        {"\xE2\x82" "A", r + "A"},  // cut short mid-text
        {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.bytes;
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.lossy) << c.bytes;
    }
}

TEST(WhiteSpace, unicode_white_space_is_trimmed_from_both_ends_and_nothing_else) {
    const struct {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"  a b  ", "a b"},
        {"\t\n\v\f\r x \r\n", "x"},
        {"\xC2\x85\xC2\xA0x\xE3\x80\x80\xE2\x80\xA8", "x"},  // U+0085, U+00A0, U+3000, U+2028
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // U+200B is not White_Space
        {"\xE1\x9A\x80\xE2\x80\x8A\xE2\x80\xAF\xE2\x81\x9F", ""},  // U+1680, U+200A, U+202F, U+205F
        {"", ""},
        {" \xC2\xA0 ", ""},
        {" \xC0\xA0", "\xC0\xA0"},  // an overlong space is not a space
        {"\xA0 x \xA0", "\xA0 x \xA0"},  // nor is a stray continuation byte
        {" \xE3\x80", "\xE3\x80"},        // nor half of U+3000
        {"\xE3\x80 ", "\xE3\x80"},
        {"x\xC3\xA9\xE3\x80\x80", "x\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(BareFileName, keeps_the_last_component_and_never_a_folder) {
    const struct {
        std::string suggested;
        const char* separators;
        std::string name;
    } cases[] = {
        {"Research Export", "/\\", "Research Export"},
        {"../../.bashrc", "/\\", ".bashrc"},
        {"/etc/passwd", "/\\", "passwd"},
        {"..\\..\\evil.docx", "/\\", "evil.docx"},
        {"a/b\\c.pdf", "/\\", "c.pdf"},
        {"..", "/\\", ""},
        {".", "/\\", ""},
        {"reports/", "/\\", ""},
        {"reports\\..", "/\\", ""},
        {"", "/\\", ""},
        {"a\0b.pdf"s, "/\\", "ab.pdf"},
        {".\0."s, "/\\", ""},  // no ".." smuggled past the check
        {"...", "/\\", "..."},
        {"a/b/Report.pdf", "/", "Report.pdf"},
        {"name with \\ backslash", "/", "name with \\ backslash"},
        {"..\\x.md", "/", "..\\x.md"},
        {"dir/", "/", ""},
        {"../..", "/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(bare_file_name(c.suggested, c.separators), c.name) << c.suggested;
}

}  // namespace
}  // namespace vaxel
