// The event-stream reader without a network: chunks of bytes in, relayed
// frames and the command's outcome out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/event_stream.hpp"
#include "api/stream_commands.hpp"
#include "core/json_read.hpp"
#include "nested_json.hpp"

namespace vaxel {
namespace {

// Feeds hand-written byte chunks to the event-stream reader and checks what it relays, what it
// keeps buffered and how the command ends. read_chunks drives an EventStreamState over the chunks
// and closes it with finish_event_stream, packing both results into an Outcome that the table
// tests compare with a FrameCase. The table runs twice, as written and cut into single bytes, so a
// result must not depend on where the network splits the stream. Separate tests cover the buffer
// and its size limit, the UTF-8 decoder and the text made from an HTTP error status.
struct Outcome {
    std::vector<std::string> events;  // "<chunk index>:<name>=<compact data>"
    bool ok = false;
    std::string value_or_error;
};

// Uses one state for the whole list, so a frame or character begun in one chunk can finish in the
// next. The first failure ends the reading and its text becomes the error, without a call to
// finish_event_stream. Otherwise the state is closed after the last chunk, even when the list is
// empty. Events relayed before a failure stay in the outcome.
Outcome read_chunks(const std::vector<std::string>& chunks, const EventStreamParams& params) {
    Outcome out;
    EventStreamState state;
    // Declared outside the loop because the relay captures it by reference: an event is stamped
    // with the chunk being read when it is relayed. A frame begun in chunk 0 whose blank line
    // arrives in chunk 1 is written as "1:delta=...".
    std::size_t index = 0;
    EventRelay relay = [&](const std::string& event, Json data) {
        out.events.push_back(std::to_string(index) + ":" + event + "=" + compact(data));
    };
    for (; index < chunks.size(); ++index) {
        if (auto failed = state.read_chunk(chunks[index], params, relay)) {
            out.value_or_error = *failed;
            return out;
        }
    }
    StreamOutcome end = finish_event_stream(state, params);
    out.ok = end.ok;
    // Value and error share one string, so the tests compare ok as well to tell which of the two
    // it holds.
    out.value_or_error = end.ok ? compact(end.value) : end.error;
    return out;
}

// The same stream cut after every byte.
std::vector<std::string> one_byte_chunks(const std::vector<std::string>& chunks) {
    // Characters and pairs of line feeds are torn apart here: the euro sign, E2 82 AC, becomes
    // three chunks that the reader has to join again.
    std::vector<std::string> bytes;
    for (const auto& chunk : chunks)
        for (char c : chunk) bytes.emplace_back(1, c);
    return bytes;
}

std::vector<std::string> without_chunk_index(std::vector<std::string> events) {
    // Cuts at the first colon, which is the one after the index because the index is digits only.
    // The entry 2:={"a":3} becomes ={"a":3}, so an empty event name survives.
    for (auto& e : events) e = e.substr(e.find(':') + 1);
    return events;
}

// One row of the table. The index in events is part of the expectation, as it says in which chunk
// the closing blank line of the frame arrived. value_or_error is the compact result when ok is
// true and the full error text otherwise.
struct FrameCase {
    const char* name;
    const EventStreamParams* params;
    std::vector<std::string> chunks;
    std::vector<std::string> events;
    bool ok;
    std::string value_or_error;
};

// Short names for the parameter sets of the three commands. The rows show where they differ: chat
// drops one space after "data:" while resolve trims both sides, and chat and artifact fail on an
// error frame while resolve relays it and goes on.
const EventStreamParams& chat = project_chat_stream;
const EventStreamParams& resolve = resolve_entity_stream;
const EventStreamParams& artifact = artifact_generate_stream;

// In these rows a done frame is not relayed; its data becomes the result, and without a usable one
// the command's own end text is the error. The row whose done data is 75,000 levels deep therefore
// fails: that frame is skipped like the delta nested past the limit.
const std::vector<FrameCase>& frame_cases() {
    // Built on first use and kept for the run. In the white space rows the two data lines each
    // start with two spaces. Chat removes one from each, so the second space of the second line
    // lands inside the string and t is " x"; resolve trims both lines before joining them and t is
    // "x".
    static const std::vector<FrameCase> cases = {
        {"data_nested_past_the_limit_is_skipped_and_reading_goes_on", &chat,
         {"event: delta\ndata: " + testing::nested_json(max_json_depth + 1) + "\n\nevent: delta\ndata: " +
              testing::nested_json(2) + "\n\nevent: done\ndata: " + testing::nested_json(75'000) + "\n\n"},
         {"0:delta=[{\"k\":1}]"},
         false, "the answer ended without a result"},
        {"data_nested_to_the_limit_is_relayed", &resolve,
         {"event: activity\ndata: " + testing::nested_json(max_json_depth) + "\n\nevent: done\ndata: {}\n\n"},
         {"0:activity=" + compact(Json::parse(testing::nested_json(max_json_depth)))},
         true, "{}"},
        {"two_and_a_half_frames_in_one_chunk", &chat,
         {"event: delta\ndata: {\"t\":1}\n\nevent: delta\ndata: {\"t\":2}\n\nevent: del",
          "ta\ndata: {\"t\":3}\n\nevent: done\ndata: {\"turn\":{}}\n\n"},
         {"0:delta={\"t\":1}", "0:delta={\"t\":2}", "1:delta={\"t\":3}"},
         true, "{\"turn\":{}}"},
        {"closing_line_feeds_split_across_chunks", &chat,
         {"event: delta\ndata: {\"t\":1}\n", "\nevent: done\ndata: 7\n", "\n"},
         {"1:delta={\"t\":1}"},
         true, "7"},
        {"three_byte_character_split_one_and_two", &chat,
         {"event: delta\ndata: {\"t\":\"\xE2", "\x82\xAC\"}\n\nevent: done\ndata: {}\n\n"},
         {"1:delta={\"t\":\"\xE2\x82\xAC\"}"},
         true, "{}"},
        {"four_byte_character_split_two_and_two", &chat,
         {"event: delta\ndata: \"\xF0\x9F", "\x98\x80\"\n\n"},
         {"1:delta=\"\xF0\x9F\x98\x80\""},
         false, "the answer ended without a result"},
        {"invalid_bytes_become_one_replacement_per_maximal_subpart", &chat,
         // FF alone; C3 cut short by a quote; ED A0 80 (a surrogate) is three
         // subparts; F0 9F 98 cut short by "x" is one.
         {"event: delta\ndata: [\"\xFF\", \"\xC3\", \"\xED\xA0\x80\", \"\xF0\x9F\x98x\"]\n\n"},
         {"0:delta=[\"\xEF\xBF\xBD\",\"\xEF\xBF\xBD\",\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\","
          "\"\xEF\xBF\xBDx\"]"},
         false, "the answer ended without a result"},
        {"crlf_inside_a_frame_reads_as_line_feed", &chat,
         {"event: delta\r\ndata: {\"t\":1}\r\n\nevent: done\r\ndata: {}\r\n\n"},
         {"0:delta={\"t\":1}"},
         true, "{}"},
        {"crlf_crlf_never_ends_a_frame", &chat,
         {"event: delta\r\ndata: {\"t\":1}\r\n\r\nevent: done\r\ndata: {}\r\n\r\n"},
         {},
         false, "the answer ended without a result"},
        {"one_space_rule_keeps_a_second_space", &chat,
         {"event: delta\ndata:  {\"t\":\"\ndata:  x\"}\n\n"},
         {"0:delta={\"t\":\" x\"}"},
         false, "the answer ended without a result"},
        {"trim_rule_drops_all_surrounding_white_space", &resolve,
         {"event: activity\ndata:  {\"t\":\"\ndata:  x\"}  \n\n"},
         {"0:activity={\"t\":\"x\"}"},
         false, "the lookup ended without a result"},
        {"trim_rule_trims_unicode_white_space", &resolve,
         {"event:activity\ndata:\xC2\xA0{\"t\":1}\xE3\x80\x80\n\n"},
         {"0:activity={\"t\":1}"},
         false, "the lookup ended without a result"},
        {"one_space_rule_keeps_unicode_white_space_so_the_frame_is_skipped", &chat,
         {"event: delta\ndata:\xC2\xA0{\"t\":1}\n\n"},
         {},
         false, "the answer ended without a result"},
        {"a_byte_order_mark_before_the_data_is_skipped", &chat,
         {"event: delta\ndata: \xEF\xBB\xBF{\"t\":1}\n\nevent: done\ndata: \xEF\xBB\xBF{\"a\":1}\n\n"},
         {"0:delta={\"t\":1}"},
         true, "{\"a\":1}"},
        {"data_lines_join_with_no_separator", &chat,
         {"event: delta\ndata: {\"a\":\ndata: 1}\n\nevent: done\ndata: [1,\ndata: 2]\n\n"},
         {"0:delta={\"a\":1}"},
         true, "[1,2]"},
        {"field_names_match_case_and_colon_exactly", &chat,
         {"Event: done\ndata: {\"a\":1}\n\n",      // stays "message"
          "event : done\ndata: {\"a\":2}\n\n",     // not an event line
          "event:\ndata: {\"a\":3}\n\n",           // the empty name
          "event: done \ndata : {\"x\":0}\ndata: {\"a\":4}\n\n"},  // done, trimmed; "data :" ignored
         {"0:message={\"a\":1}", "1:message={\"a\":2}", "2:={\"a\":3}"},
         true, "{\"a\":4}"},
        {"other_lines_are_ignored", &chat,
         {": comment\nid: 4\nretry: 10\nevent: delta\nevent: citation\nfoo: bar\ndata: {\"c\":1}\n\n"},
         {"0:citation={\"c\":1}"},
         false, "the answer ended without a result"},
        {"unusable_frames_are_skipped", &chat,
         {"event: citation\ndata: not json\n\n"
          "event: delta\n\n"
          "event: delta\ndata:\n\n"
          "event: delta\ndata: {\"a\":1} x\n\n"
          "event: delta\ndata: {\"a\":2}  \n\n"},
         {"0:delta={\"a\":2}"},
         false, "the answer ended without a result"},
        {"second_done_wins_and_later_frames_still_relay", &chat,
         {"event: done\ndata: {\"n\":1}\n\nevent: delta\ndata: {\"t\":1}\n\nevent: done\ndata: {\"n\":2}\n\n"
          "event: delta\ndata: {\"t\":2}\n\n"},
         {"0:delta={\"t\":1}", "0:delta={\"t\":2}"},
         true, "{\"n\":2}"},
        {"done_then_error_fails_with_the_error", &chat,
         {"event: done\ndata: {}\n\nevent: error\ndata: {\"message\":\"quota\"}\n\n"},
         {},
         false, "quota"},
        {"error_then_done_fails_with_the_error", &artifact,
         {"event: error\ndata: {\"message\":\"quota\"}\n\nevent: done\ndata: {}\n\n"},
         {},
         false, "quota"},
        {"later_error_frame_replaces_earlier", &chat,
         {"event: error\ndata: {\"message\":\"one\"}\n\nevent: error\ndata: {\"message\":\"\"}\n\n"},
         {},
         false, ""},
        {"error_without_message_text_takes_the_default", &chat,
         {"event: error\ndata: {\"message\":42}\n\n"},
         {},
         false, "The chat request failed"},
        {"error_data_not_an_object_takes_the_default", &artifact,
         {"event: error\ndata: \"boom\"\n\n"},
         {},
         false, "The document could not be written"},
        {"resolve_passes_error_frames_to_the_relay_and_keeps_done", &resolve,
         {"event: done\ndata: {\"status\":\"resolved\"}\n\nevent: error\ndata: {\"message\":\"x\"}\n\n"},
         {"0:error={\"message\":\"x\"}"},
         true, "{\"status\":\"resolved\"}"},
        {"resolve_error_then_end_gives_the_end_text", &resolve,
         {"event: error\ndata: {\"message\":\"x\"}\n\n"},
         {"0:error={\"message\":\"x\"}"},
         false, "the lookup ended without a result"},
        {"empty_body_gives_the_end_text", &artifact, {}, {}, false, "The document ended without a result"},
        {"unfinished_last_frame_is_dropped", &chat,
         {"event: done\ndata: {}\n"},
         {},
         false, "the answer ended without a result"},
    };
    return cases;
}

class FrameTable : public ::testing::TestWithParam<FrameCase> {};

// Compares the events with their chunk index, so a reader that held a finished frame back until a
// later chunk would fail here.
TEST_P(FrameTable, relays_frames_in_order_and_answers) {
    const FrameCase& c = GetParam();
    Outcome out = read_chunks(c.chunks, *c.params);
    EXPECT_EQ(out.events, c.events);
    EXPECT_EQ(out.ok, c.ok);
    EXPECT_EQ(out.value_or_error, c.value_or_error);
}

// The index is dropped on both sides because it now counts bytes. Order, payloads and result still
// have to match the row, even though cuts fall between the closing line feeds and inside
// characters.
TEST_P(FrameTable, same_result_when_every_byte_is_its_own_chunk) {
    const FrameCase& c = GetParam();
    Outcome out = read_chunks(one_byte_chunks(c.chunks), *c.params);
    EXPECT_EQ(without_chunk_index(out.events), without_chunk_index(c.events));
    EXPECT_EQ(out.ok, c.ok);
    EXPECT_EQ(out.value_or_error, c.value_or_error);
}

// The row name becomes part of the test name, so it has to be unique in the table and hold nothing
// but letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(EventStream, FrameTable, ::testing::ValuesIn(frame_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A complete frame leaves the buffer and the rest waits for more bytes. The second chunk completes
// the event line but not the frame, since the blank line is still missing, so the whole line stays
// buffered.
TEST(EventStreamBuffer, keeps_only_the_text_after_the_last_complete_frame) {
    EventStreamState state;
    EventRelay relay = [](const std::string&, Json) {};
    ASSERT_FALSE(state.read_chunk("event: delta\ndata: 1\n\nevent: del", chat, relay));
    EXPECT_EQ(state.buffer(), "event: del");
    ASSERT_FALSE(state.read_chunk("ta\n", chat, relay));
    EXPECT_EQ(state.buffer(), "event: delta\n");
}

TEST(EventStreamBuffer, a_frame_that_never_ends_fails_at_the_limit) {
    EventStreamState state;
    int relayed = 0;
    EventRelay relay = [&](const std::string&, Json) { ++relayed; };
    const std::string chunk(64 * 1024, 'x');
    // The tail "data: " opens a frame that stays open, because the chunks fed afterwards hold no
    // line feed.
    ASSERT_FALSE(state.read_chunk("event: delta\ndata: 1\n\ndata: ", chat, relay));
    std::optional<std::string> failed;
    std::size_t fed = 0;
    // The second condition ends the loop if the limit is not enforced, so the test then fails at
    // the assertion below instead of running on.
    while (!failed && fed <= 2 * max_event_frame_bytes) {
        failed = state.read_chunk(chunk, chat, relay);
        fed += chunk.size();
    }
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->starts_with("stream failed: ")) << *failed;
    // fed grows by whole chunks, so the one that crosses the limit may overshoot it by up to its
    // own 65,536 bytes.
    EXPECT_LE(fed, max_event_frame_bytes + chunk.size());
    // The one event is the complete delta sent first; the growing line must not be relayed, not
    // even when reading fails.
    EXPECT_EQ(relayed, 1);
}

TEST(EventStreamBuffer, large_frames_and_large_chunks_below_the_limit_pass) {
    // One frame of several MiB split in many chunks, then a chunk far larger
    // than the limit made only of complete frames.
    EventStreamState state;
    // Sizes are kept in relay order, so front() belongs to the large frame and the others to the
    // small ones.
    std::vector<std::size_t> sizes;
    EventRelay relay = [&](const std::string&, Json data) { sizes.push_back(data.dump().size()); };
    std::string big = "event: delta\ndata: \"" + std::string(6 << 20, 'a') + "\"\n\n";
    // substr shortens the last slice to what is left of the frame.
    for (std::size_t at = 0; at < big.size(); at += 16384)
        ASSERT_FALSE(state.read_chunk(std::string_view(big).substr(at, 16384), chat, relay));
    std::string many;
    const std::string small = "event: delta\ndata: {\"text\":\"" + std::string(100, 'b') + "\"}\n\n";
    while (many.size() < max_event_frame_bytes + (1 << 20)) many += small;
    // The limit applies to a single frame and not to the bytes handed over in one call, so this
    // chunk has to pass although it is at least 1 MiB above it.
    ASSERT_FALSE(state.read_chunk(many, chat, relay));
    // many is a whole number of copies of small, so the division is exact; the added 1 is the
    // large frame read before.
    EXPECT_EQ(sizes.size(), 1 + many.size() / small.size());
    // dump() writes the string with its two quotes: 6,291,456 letters plus 2 make 6,291,458.
    EXPECT_EQ(sizes.front(), (6u << 20) + 2);
    EXPECT_TRUE(state.buffer().empty());
}

struct Utf8Case {
    std::string bytes;
    std::string text;
};

// The decoder may receive a character in two calls, so any cut has to give the same text, with the
// same number of replacements, as the input in one piece.
TEST(Utf8StreamDecoder, decodes_whole_and_at_every_split_alike) {
    const std::string fffd = "\xEF\xBF\xBD";
    // Two inputs are written as adjacent literals because a hex escape takes in the hex digits
    // that follow it: without the break, the "b" after \x80 would belong to the escape. The zero
    // byte is given with a length, since a plain literal would end at it.
    const std::vector<Utf8Case> cases = {
        {"plain ascii", "plain ascii"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\x80" "b", "a" + fffd + "b"},                                  // lone continuation
        {"\xC0\xAF", fffd + fffd},                                        // overlong lead
        {"\xE0\x80\xAF", fffd + fffd + fffd},                             // overlong three-byte
        {"\xED\xA0\x80", fffd + fffd + fffd},                             // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},                  // above U+10FFFF
        {"\xF0\x9F\x98", fffd},                                           // cut short at the end
        {"\xE2\x82" "A", fffd + "A"},                                     // cut short mid-text
        {"\xF8\x88\x80\x80\x80", fffd + fffd + fffd + fffd + fffd},       // five-byte form
        {std::string("\x00", 1), std::string("\x00", 1)},
    };
    for (const auto& c : cases) {
        // Both ends are included, so one of the two pieces can be empty: an input of three bytes
        // is cut at 0, 1, 2 and 3.
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            Utf8StreamDecoder decoder;
            std::string out;
            decoder.decode(std::string_view(c.bytes).substr(0, cut), out);
            decoder.decode(std::string_view(c.bytes).substr(cut), out);
            // Needed for input that ends inside a character. After F0 9F 98 a fourth byte could
            // still come, so it takes the end of input to turn the three bytes into one U+FFFD.
            decoder.finish(out);
            EXPECT_EQ(out, c.text) << c.bytes << " cut at " << cut;
        }
    }
}

struct StatusCase {
    const EventStreamParams* params;
    std::string status;
    std::string body;
    std::string error;
};

TEST(EventStreamStatusError, follows_each_commands_form) {
    // For chat and artifact a string at error.message is the whole text, even when empty; a number
    // there, a plain string at error or a top-level message gives path and status instead. Resolve
    // does not pick out the message but appends a colon, a space and the body. An empty body
    // therefore leaves the colon and space at the end, and the invalid byte FF shows as U+FFFD.
    const std::vector<StatusCase> cases = {
        {&chat, "400 Bad Request", R"({"error":{"message":"Question too long"}})", "Question too long"},
        {&artifact, "400 Bad Request", R"({"error":{"message":""}})", ""},
        {&chat, "400 Bad Request", R"({"error":{"message":7}})", "/v1/projects/chat returned 400 Bad Request"},
        {&chat, "409 Conflict", R"({"error":"busy"})", "/v1/projects/chat returned 409 Conflict"},
        {&artifact, "422 Unprocessable Entity", R"({"message":"x"})",
         "/v1/artifacts/generate returned 422 Unprocessable Entity"},
        {&artifact, "500 Internal Server Error", "<html><body>oops</body></html>",
         "/v1/artifacts/generate returned 500 Internal Server Error"},
        {&chat, "503 Service Unavailable", "", "/v1/projects/chat returned 503 Service Unavailable"},
        {&resolve, "502 Bad Gateway", "", "/v1/entities/resolve returned 502 Bad Gateway: "},
        {&resolve, "500 Internal Server Error", "<html>\xFF</html>",
         "/v1/entities/resolve returned 500 Internal Server Error: <html>\xEF\xBF\xBD</html>"},
        {&resolve, "400 Bad Request", R"({"error":{"message":"no"}})",
         R"(/v1/entities/resolve returned 400 Bad Request: {"error":{"message":"no"}})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(event_stream_status_error(*c.params, c.status, c.body), c.error) << c.body;
}

}  // namespace
}  // namespace vaxel
