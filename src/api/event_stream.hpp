#pragma once
// Reading the service's event streams: the body is UTF-8 text cut into frames
// at two line feeds; each frame names an event and carries one JSON value.
// This header holds the network-free reader (the body arrives as chunks of
// bytes); event_stream_request.hpp sends the request and feeds it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace vaxel {

// How a data line's text is taken after "data:".
enum class DataRule {
    DropOneSpace,  // one leading space dropped when present, nothing else
    Trim,          // white space trimmed at both ends
};

// How a status outside 200-299 becomes the command's error.
enum class StatusErrorForm {
    MessageOrStatus,  // body's error.message when it is a string, else "<path> returned <status>"
    StatusAndBody,    // always "<path> returned <status>: <body text>"
};

// The only differences between the streamed commands' readers.
struct EventStreamParams {
    std::string_view path;
    std::chrono::milliseconds timeout;  // the whole exchange, head to last byte
    DataRule data_rule;
    StatusErrorForm status_error;
    // Set: "error" frames are stored, with this text when a frame has no message.
    // Unset: "error" frames go to the relay like any other name.
    std::optional<std::string_view> error_default;
    std::string_view end_text;  // no result and no error when the body ended
};

// One frame as read from the stream.
struct EventFrame {
    std::string event = "message";
    std::string data;
};

// Called with the name and parsed data of each usable frame that the reader
// does not keep itself.
using EventRelay = std::function<void(const std::string& event, Json data)>;

// The longest text a frame may reach before its closing blank line: a stream
// that never ends a frame fails rather than growing without limit.
inline constexpr std::size_t max_event_frame_bytes = std::size_t{16} << 20;  // 16 MiB

// Turns a body that arrives in chunks into UTF-8 text. A character split
// between chunks is decoded whole once its last byte arrives; every maximal
// invalid subpart becomes one U+FFFD.
class Utf8StreamDecoder {
public:
    // Appends the decoded text of `bytes` to `out`.
    void decode(std::string_view bytes, std::string& out);
    // The body has ended: an unfinished character becomes U+FFFD.
    void finish(std::string& out);

private:
    char32_t code_point_ = 0;
    int bytes_needed_ = 0;
    int bytes_seen_ = 0;
    unsigned char lower_ = 0x80;
    unsigned char upper_ = 0xBF;
};

// Gives the event and data of one frame's text.
EventFrame parse_event_frame(std::string_view text, DataRule rule);

// What one running command keeps while it reads.
class EventStreamState {
public:
    // Decodes and appends a chunk of the body, then handles every frame that
    // is complete, in order. Fails with the command's "stream failed: …"
    // text when a frame outgrows the limit.
    std::optional<std::string> read_chunk(std::string_view bytes, const EventStreamParams& params,
                                          const EventRelay& relay);

    // The next complete frame's text, up to and including its "\n\n", removed
    // from the buffer; none while no frame is complete. The view is valid
    // until the next call that changes the buffer.
    std::optional<std::string_view> next_event_frame();

    // Handles one frame's text: parse, skip, keep or relay.
    void handle_frame(std::string_view text, const EventStreamParams& params, const EventRelay& relay);

    const std::optional<Json>& result() const { return result_; }
    const std::optional<std::string>& error() const { return error_; }
    // Text received and not yet cut into frames.
    std::string_view buffer() const { return std::string_view(buffer_).substr(start_); }

private:
    Utf8StreamDecoder decoder_;
    std::string buffer_;
    std::size_t start_ = 0;  // the unread text begins here
    std::size_t scan_ = 0;   // no "\n\n" begins before here
    std::optional<Json> result_;
    std::optional<std::string> error_;
};

// The command's answer once the body has ended: its value or its error text.
struct StreamOutcome {
    bool ok = false;
    Json value;
    std::string error;
};

StreamOutcome finish_event_stream(EventStreamState& state, const EventStreamParams& params);

// The error text for a status outside 200-299; `status_text` is the status as
// "404 Not Found", `body` the raw bytes of the answer.
std::string event_stream_status_error(const EventStreamParams& params, std::string_view status_text,
                                      std::string_view body);

}  // namespace vaxel
