// The JSON reader shared by every outside text: what it accepts and where the
// nesting limit falls.
#include <gtest/gtest.h>

#include "core/json_read.hpp"
#include "nested_json.hpp"

namespace vaxel {
namespace {

using testing::nested_json;

// A row with text in written must be accepted and print back exactly that; a row with nullopt must
// be refused. The number at the bottom of nested_json is not a level, so nested_json(512) is 512
// containers deep and passes, while 513 is refused.
TEST(JsonReader, accepts_one_value_nested_up_to_the_limit) {
    struct Case {
        std::string name;
        std::string text;
        std::optional<std::string> written;  // compact text of the value, or none when refused
    };
    // Some depth rows use max_json_depth and others the literals 512 and 513, so a change to the
    // constant means changing the literal rows too. Expected texts are in the form compact writes,
    // without spaces and with sorted keys. One byte order mark at the very start is dropped; a
    // second one, or one after white space, makes the text invalid.
    const std::vector<Case> cases = {
        {"object, keys sorted", R"( {"z":1,"a":[true,null,"x"]} )", R"({"a":[true,null,"x"],"z":1})"},
        {"a repeated key keeps its last value", R"({"a":1,"a":2})", R"({"a":2})"},
        {"numbers keep their kind", "[-5,18446744073709551615,2.5,1e2]", "[-5,18446744073709551615,2.5,100.0]"},
        {"an integer past 64 bits becomes a float", "123456789012345678901234567890", "1.2345678901234568e+29"},
        {"escapes decoded", R"("\u00e9\n\"\\\ud83d\ude00")", "\"\xC3\xA9\\n\\\"\\\\\xF0\x9F\x98\x80\""},
        {"512 levels", nested_json(max_json_depth), compact(Json::parse(nested_json(max_json_depth)))},
        {"513 levels", nested_json(max_json_depth + 1), std::nullopt},
        {"512 levels ending in an empty array", std::string(512, '[') + std::string(512, ']'),
         std::string(512, '[') + std::string(512, ']')},
        {"513 levels ending in an empty array", std::string(513, '[') + std::string(513, ']'), std::nullopt},
        {"a big integer 513 levels down", "[" + nested_json(max_json_depth) + ",1e999999999999999999999]", std::nullopt},
        {"75,000 levels", nested_json(75'000), std::nullopt},
        {"75,000 unclosed brackets", std::string(75'000, '['), std::nullopt},
        {"empty", "", std::nullopt},
        {"white space only", " \n", std::nullopt},
        {"trailing text", "{} x", std::nullopt},
        {"two values", "1 2", std::nullopt},
        {"invalid UTF-8 in a string", "\"\xFF\"", std::nullopt},
        {"single quotes", "{'a':1}", std::nullopt},
        {"comment", "/* c */ 1", std::nullopt},
        {"a leading byte order mark", "\xEF\xBB\xBF{\"a\":1}", R"({"a":1})"},
        {"a byte order mark before a big integer", "\xEF\xBB\xBF" "123456789012345678901234567890", "1.2345678901234568e+29"},
        {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "1", std::nullopt},
        {"a byte order mark after white space", " \xEF\xBB\xBF" "1", std::nullopt},
        {"a byte order mark alone", "\xEF\xBB\xBF", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Json> value = parse_json(c.text);
        // This must stop the test: a value where none was wanted would otherwise lead to reading
        // the empty written below.
        ASSERT_EQ(value.has_value(), c.written.has_value());
        if (value) {
            EXPECT_EQ(compact(*value), *c.written);
        }
    }
}

TEST(JsonReader, a_large_text_reads_the_same_as_nlohmanns_parser) {
    Json big = Json::array();
    for (int i = 0; i < 20'000; ++i)
        big.push_back({{"name", "Company " + std::to_string(i)}, {"score", i * 0.25}, {"text", std::string(100, static_cast<char>('a' + i % 26))}});
    // An entry takes about 150 bytes, so the text is some 3 MB. The scores are multiples of 0.25,
    // which a double holds exactly.
    const std::string text = big.dump();
    // parse_json returns an optional, so a refusal compares unequal to big and fails here too.
    EXPECT_EQ(parse_json(text), big);
    EXPECT_EQ(parse_json("[1]"), Json::parse("[1]"));  // the thread's reader is usable again afterwards
}

}  // namespace
}  // namespace vaxel
