/*
 * Pins how command arguments are decoded from JSON and the exact text of each failure. Most cases
 * live in a table whose rows go through decode_args with a single-entry specification and are read
 * back with the accessor for their kind. The later tests cover what a single key cannot show:
 * arguments that are not an object, a bytes payload (passed as nullopt), the order in which
 * several keys are checked, and escaping. decode_arg handles one key and gives the bare reason;
 * the text from decode_args also names the argument and the command in front of it.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "core/args.hpp"

namespace vaxel {
namespace {

// How a decoded value reads in the table below.
std::string show(const Args::Value& v) {
    // One overload for each alternative, with monostate standing for an optional argument that was
    // not given. The prefix keeps types apart whose digits look alike: 5 reads as "u32:5" or
    // "i64:5".
    struct Visitor {
        std::string operator()(std::monostate) const { return "absent"; }
        std::string operator()(const std::string& s) const { return "text:" + s; }
        std::string operator()(std::uint32_t n) const { return "u32:" + std::to_string(n); }
        std::string operator()(std::int64_t n) const { return "i64:" + std::to_string(n); }
        std::string operator()(const Json& j) const { return "json:" + compact(j); }
        // Going through a JSON array keeps the element borders visible: one element "a,b" and two
        // elements "a" and "b" give different text.
        std::string operator()(const std::vector<std::string>& l) const { return "list:" + compact(Json(l)); }
    };
    return std::visit(Visitor{}, v);
}

// Not valid JSON, so it cannot collide with a real value in the table.
constexpr const char* kMissing = "<missing>";

// Successes and failures share the expected column. That is unambiguous because a shown value
// starts with its type prefix or reads "absent", while an error starts with "invalid args".
struct Case {
    ArgKind kind;
    const char* value;     // JSON text of args["k"], or kMissing
    const char* expected;  // shown value, or the exact error text
};

// Two layers: the part up to the first colon is added by decode_args, the rest is the reason
// decode_arg gives. Rows of the required kinds use it; the optional kinds read a missing key as
// absent.
const char* kMissingText = "invalid args `k` for command `some_command`: command some_command missing required key k";

// Each kind × {valid, missing, null, wrong type, out of range}.
const Case kCases[] = {
    {ArgKind::Text, R"("abc")", "text:abc"},
    {ArgKind::Text, R"("")", "text:"},
    {ArgKind::Text, kMissing, kMissingText},
    {ArgKind::Text, "null", "invalid args `k` for command `some_command`: invalid type: null, expected a string"},
    {ArgKind::Text, "5", "invalid args `k` for command `some_command`: invalid type: integer `5`, expected a string"},
    {ArgKind::Text, "[\"a\"]", "invalid args `k` for command `some_command`: invalid type: sequence, expected a string"},

    {ArgKind::OptText, R"("abc")", "text:abc"},
    {ArgKind::OptText, kMissing, "absent"},
    {ArgKind::OptText, "null", "absent"},
    {ArgKind::OptText, "true",
     "invalid args `k` for command `some_command`: invalid type: boolean `true`, expected a string"},
    {ArgKind::OptText, "{}", "invalid args `k` for command `some_command`: invalid type: map, expected a string"},

    {ArgKind::U32, "0", "u32:0"},
    {ArgKind::U32, "4294967295", "u32:4294967295"},
    {ArgKind::U32, kMissing, kMissingText},
    {ArgKind::U32, "null",
     "invalid args `k` for command `some_command`: invalid type: null, expected an unsigned 32-bit integer"},
    {ArgKind::U32, "-1",
     "invalid args `k` for command `some_command`: invalid value: integer `-1`, expected an unsigned 32-bit integer"},
    {ArgKind::U32, "4294967296",
     "invalid args `k` for command `some_command`: invalid value: integer `4294967296`, expected an unsigned 32-bit "
     "integer"},
    {ArgKind::U32, "2.5",
     "invalid args `k` for command `some_command`: invalid type: floating point `2.5`, expected an unsigned 32-bit "
     "integer"},
    {ArgKind::U32, "3.0",
     "invalid args `k` for command `some_command`: invalid type: floating point `3.0`, expected an unsigned 32-bit "
     "integer"},
    {ArgKind::U32, R"("7")",
     "invalid args `k` for command `some_command`: invalid type: string \"7\", expected an unsigned 32-bit integer"},

    {ArgKind::OptU32, "12", "u32:12"},
    {ArgKind::OptU32, kMissing, "absent"},
    {ArgKind::OptU32, "null", "absent"},
    {ArgKind::OptU32, "-1",
     "invalid args `k` for command `some_command`: invalid value: integer `-1`, expected an unsigned 32-bit integer"},
    {ArgKind::OptU32, R"("12")",
     "invalid args `k` for command `some_command`: invalid type: string \"12\", expected an unsigned 32-bit integer"},

    {ArgKind::I64, "-3", "i64:-3"},
    {ArgKind::I64, "-9223372036854775808", "i64:-9223372036854775808"},
    {ArgKind::I64, "9223372036854775807", "i64:9223372036854775807"},
    {ArgKind::I64, kMissing, kMissingText},
    {ArgKind::I64, "null",
     "invalid args `k` for command `some_command`: invalid type: null, expected a signed 64-bit integer"},
    {ArgKind::I64, "9223372036854775808",
     "invalid args `k` for command `some_command`: invalid value: integer `9223372036854775808`, expected a signed "
     "64-bit integer"},
    {ArgKind::I64, "-1.5",
     "invalid args `k` for command `some_command`: invalid type: floating point `-1.5`, expected a signed 64-bit "
     "integer"},
    {ArgKind::I64, R"("1")",
     "invalid args `k` for command `some_command`: invalid type: string \"1\", expected a signed 64-bit integer"},

    {ArgKind::Json, R"({"z":1,"a":[null]})", R"(json:{"a":[null],"z":1})"},
    {ArgKind::Json, kMissing, kMissingText},
    {ArgKind::Json, "null", "json:null"},
    {ArgKind::Json, "2.5", "json:2.5"},

    {ArgKind::OptJson, "false", "json:false"},
    {ArgKind::OptJson, "[]", "json:[]"},
    {ArgKind::OptJson, kMissing, "absent"},
    {ArgKind::OptJson, "null", "absent"},

    {ArgKind::TextList, "[]", "list:[]"},
    {ArgKind::TextList, R"(["b","a"])", R"(list:["b","a"])"},
    {ArgKind::TextList, kMissing, kMissingText},
    {ArgKind::TextList, "null",
     "invalid args `k` for command `some_command`: invalid type: null, expected a list of strings"},
    {ArgKind::TextList, R"("a")",
     "invalid args `k` for command `some_command`: invalid type: string \"a\", expected a list of strings"},
    {ArgKind::TextList, R"(["a",1])",
     "invalid args `k` for command `some_command`: invalid type: integer `1`, expected a string in list element 1"},
    {ArgKind::TextList, R"(["a",null])",
     "invalid args `k` for command `some_command`: invalid type: null, expected a string in list element 1"},
};

// The rows separate a wrong type from a wrong range. For U32, 4294967295 is accepted, while
// 4294967296 and -1 are an "invalid value"; 3.0 is an "invalid type" although it is a whole
// number, because a floating point literal is never taken as an integer. A bad list element is
// named by its zero-based position.
TEST(Args, each_kind_decodes_or_fails_with_the_exact_text) {
    for (const Case& c : kCases) {
        Json args = Json::object();
        // Keeps the object from being empty in the missing-key rows, and shows in each row that a
        // key no specification mentions does no harm.
        args["other"] = "ignored";
        // Converted to std::string so that contents are compared, not pointers. A row holding
        // "null" does set the key, to a JSON null, which is a different case from leaving it out.
        if (std::string(c.value) != kMissing) args["k"] = Json::parse(c.value);
        const ArgSpec spec{"k", c.kind};
        // The one specification is passed as a span of length 1, in the same form as a command's
        // whole table.
        auto decoded = decode_args("some_command", std::span(&spec, 1), args);
        std::string got;
        if (decoded) {
            // Read the value back the way a body would.
            switch (c.kind) {
                case ArgKind::Text: got = "text:" + decoded->text("k"); break;
                // The test is for presence, not content, so an empty string would still read as
                // "text:" and not as "absent".
                case ArgKind::OptText: got = decoded->opt_text("k") ? "text:" + *decoded->opt_text("k") : "absent"; break;
                case ArgKind::U32: got = "u32:" + std::to_string(decoded->u32("k")); break;
                case ArgKind::OptU32:
                    got = decoded->opt_u32("k") ? "u32:" + std::to_string(*decoded->opt_u32("k")) : "absent";
                    break;
                case ArgKind::I64: got = "i64:" + std::to_string(decoded->i64("k")); break;
                // For the required Json kind, null is a value like any other and reads back as
                // "json:null". Object members come back sorted by name: {"z":1,"a":[null]} is
                // shown with "a" first.
                case ArgKind::Json: got = "json:" + compact(decoded->json("k")); break;
                case ArgKind::OptJson:
                    // Presence again, not truth: the row holding false has to give "json:false".
                    // Unlike the required kind, this one takes null as absent.
                    got = decoded->opt_json("k") ? "json:" + compact(*decoded->opt_json("k")) : "absent";
                    break;
                case ArgKind::TextList: got = "list:" + compact(Json(decoded->text_list("k"))); break;
            }
        } else {
            got = decoded.error();
        }
        // The kind is cast because a scoped enumeration has no stream output of its own; together
        // with the value it identifies the failing row.
        EXPECT_EQ(got, c.expected) << "kind " << static_cast<int>(c.kind) << " value " << c.value;
    }
}

// The inputs include an array and a string equal to the key's name, so a lookup that searched
// elements or text instead of object members would show up here.
TEST(Args, arguments_that_are_not_an_object_have_no_keys) {
    for (const char* text : {"null", "[1,2]", R"("k")", "7"}) {
        const Json args = Json::parse(text);
        // These kinds need a value, so they all fail in the same way, whatever type they would
        // have asked for.
        for (ArgKind kind : {ArgKind::Text, ArgKind::U32, ArgKind::I64, ArgKind::Json, ArgKind::TextList}) {
            auto v = decode_arg("some_command", "k", kind, args);
            ASSERT_FALSE(v) << text;
            // decode_arg is called directly, so the text lacks the "invalid args" prefix that
            // decode_args puts in front.
            EXPECT_EQ(v.error(), "command some_command missing required key k") << text;
        }
        // The optional kinds succeed with monostate: arguments that are not an object are treated
        // like an object without the key.
        for (ArgKind kind : {ArgKind::OptText, ArgKind::OptU32, ArgKind::OptJson}) {
            auto v = decode_arg("some_command", "k", kind, args);
            ASSERT_TRUE(v) << text;
            EXPECT_EQ(show(*v), "absent") << text;
        }
    }
}

TEST(Args, a_bytes_payload_fails_every_kind_optional_ones_too) {
    for (ArgKind kind : {ArgKind::Text, ArgKind::OptText, ArgKind::U32, ArgKind::OptU32, ArgKind::I64, ArgKind::Json,
                         ArgKind::OptJson, ArgKind::TextList}) {
        const ArgSpec spec{"fileName", kind};
        // nullopt stands for a call whose payload was bytes rather than JSON. An optional kind
        // fails too, since such a payload is a wrong form of call and not a call that left the key
        // out.
        auto decoded = decode_args("note_create", std::span(&spec, 1), std::nullopt);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(),
                  "invalid args `fileName` for command `note_create`: command note_create expected a value for key "
                  "fileName but the IPC call used a bytes payload");
    }
    // A row that reads no key does not care how its arguments came.
    EXPECT_TRUE(decode_args("notes_list", {}, std::nullopt));
}

TEST(Args, the_first_failing_key_in_table_order_is_named) {
    // The order of this array is the order of checking, and the rows depend on it. With
    // {"limit":-1} both projectUuid and limit are bad, yet projectUuid is reported because it
    // comes first. A null sku passes as absent, so the third key is the one named in the last row.
    const ArgSpec specs[] = {{"projectUuid", ArgKind::Text}, {"sku", ArgKind::OptText}, {"limit", ArgKind::U32}};
    struct Row {
        const char* args;
        const char* expected;
    } rows[] = {
        {"{}",
         "invalid args `projectUuid` for command `project_run`: command project_run missing required key projectUuid"},
        {R"({"limit":-1})",
         "invalid args `projectUuid` for command `project_run`: command project_run missing required key projectUuid"},
        {R"({"projectUuid":"p","sku":3})",
         "invalid args `sku` for command `project_run`: invalid type: integer `3`, expected a string"},
        {R"({"projectUuid":"p","sku":null})",
         "invalid args `limit` for command `project_run`: command project_run missing required key limit"},
    };
    for (const Row& r : rows) {
        auto decoded = decode_args("project_run", specs, Json::parse(r.args));
        ASSERT_FALSE(decoded) << r.args;
        EXPECT_EQ(decoded.error(), r.expected) << r.args;
    }
    // The good case leaves out the optional key, adds an unknown one and uses 0 for the limit, so
    // that zero is seen to count as a value and not as missing.
    auto ok = decode_args("project_run", specs, Json::parse(R"({"projectUuid":"p","limit":0,"extra":[1]})"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text("projectUuid"), "p");
    EXPECT_FALSE(ok->opt_text("sku"));
    EXPECT_EQ(ok->u32("limit"), 0u);
}

TEST(Args, a_string_in_a_type_mismatch_stays_on_one_line) {
    // The JSON text decodes to a, a line break, b, a quote and c. The message has to escape the
    // line break and the quote again, or one error would spread over two lines and the quoted part
    // would seem to end early.
    const ArgSpec spec{"k", ArgKind::U32};
    auto decoded = decode_args("some_command", std::span(&spec, 1), Json::parse(R"({"k":"a\nb\"c"})"));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(),
              "invalid args `k` for command `some_command`: invalid type: string \"a\\nb\\\"c\", expected an unsigned "
              "32-bit integer");
}

}  // namespace
}  // namespace vaxel
