/*
 * Rebuilds a service's event stream from byte chunks that may be split at any point, even inside a
 * character or a line end. read_chunk drives the work: it decodes the bytes into a shared buffer,
 * cuts complete frames from it and handles each one before looking for the next. A frame's JSON is
 * either kept in the state, as the final result or error, or passed to the relay. Once the body
 * has ended, finish_event_stream turns what was kept into the command's answer.
 */
#include "api/event_stream.hpp"
#include "core/json_read.hpp"
#include "core/utf8.hpp"
#include "core/white_space.hpp"

#include <algorithm>

namespace vaxel {

namespace {

// Does no range check: decode has already ruled out surrogates and values above U+10FFFF. Example:
// U+20AC takes the three-byte branch and gives E2 82 AC.
void append_code_point(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The choice matters when a JSON string spans several data lines, because the pieces are joined as
// they stand. With DropOneSpace, two leading spaces leave one.
std::string_view data_text(std::string_view rest, DataRule rule) {
    if (rule == DataRule::Trim) return trim_white_space(rest);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest;
}

}  // namespace

void Utf8StreamDecoder::decode(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (bytes_needed_ == 0) {
            if (b < 0x80) {
                // Copy the whole run of ASCII at once.
                std::size_t run = i + 1;
                while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
                out.append(bytes.substr(i, run - i));
                i = run;
                continue;
            }
            // C0 and C1 are refused as lead bytes because they could only encode values below
            // 0x80, which take one byte.
            if (b >= 0xC2 && b <= 0xDF) {
                bytes_needed_ = 1;
                code_point_ = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                // After E0 a second byte below A0 would encode a value that fits in two bytes;
                // after ED one above 9F would encode a surrogate.
                if (b == 0xE0) lower_ = 0xA0;
                if (b == 0xED) upper_ = 0x9F;
                bytes_needed_ = 2;
                code_point_ = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                // These bounds keep four-byte sequences within U+10000 to U+10FFFF.
                if (b == 0xF0) lower_ = 0x90;
                if (b == 0xF4) upper_ = 0x8F;
                bytes_needed_ = 3;
                code_point_ = b & 0x07;
            } else {
                out.append(kReplacementCharacter);
            }
            ++i;
            continue;
        }
        // The index stays put here, so the next turn reads this byte as a possible lead. Example:
        // E2 82 41 gives one U+FFFD, then "A".
        if (b < lower_ || b > upper_) {
            // The sequence so far is one maximal invalid subpart; this byte
            // starts afresh.
            *this = Utf8StreamDecoder{};
            out.append(kReplacementCharacter);
            continue;
        }
        // The narrowed bounds hold for the second byte only; later bytes may use the full 80 to BF
        // range.
        lower_ = 0x80;
        upper_ = 0xBF;
        code_point_ = (code_point_ << 6) | (b & 0x3F);
        ++i;
        if (++bytes_seen_ == bytes_needed_) {
            append_code_point(out, code_point_);
            *this = Utf8StreamDecoder{};
        }
    }
}

void Utf8StreamDecoder::finish(std::string& out) {
    if (bytes_needed_ != 0) out.append(kReplacementCharacter);
    *this = Utf8StreamDecoder{};
}

// The last event line wins, and without one the name stays "message". Data lines are joined with
// no separator, so "data: [1," and "data: 2]" give "[1,2]".
EventFrame parse_event_frame(std::string_view text, DataRule rule) {
    EventFrame frame;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        // A carriage return belongs to the line end only directly before a line feed.
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.starts_with("event:")) {
            frame.event = trim_white_space(line.substr(6));
        } else if (line.starts_with("data:")) {
            frame.data.append(data_text(line.substr(5), rule));
        }
        // Every other line (comments, "id:", "retry:", other fields) is ignored.
    }
    return frame;
}

std::optional<std::string_view> EventStreamState::next_event_frame() {
    // Frames end only at two line feeds: "\r\n\r\n" holds no such pair.
    std::size_t end = buffer_.find("\n\n", scan_);
    // Example: with "data: 1\n" buffered, scan_ becomes 7, and a chunk starting with "\n"
    // completes the pair there. The lower bound start_ keeps the line feed of a frame already
    // taken from pairing again, and keeps scan_ from falling below start_, which read_chunk
    // subtracts from it.
    if (end == std::string::npos) {
        // A line feed at the very end may pair with the next chunk's first byte.
        scan_ = std::max(start_, buffer_.empty() ? std::size_t{0} : buffer_.size() - 1);
        return std::nullopt;
    }
    std::string_view frame = std::string_view(buffer_).substr(start_, end + 2 - start_);
    start_ = scan_ = end + 2;
    return frame;
}

void EventStreamState::handle_frame(std::string_view text, const EventStreamParams& params,
                                    const EventRelay& relay) {
    EventFrame frame = parse_event_frame(text, params.data_rule);
    if (frame.data.empty()) return;
    std::optional<Json> parsed = parse_json(frame.data);
    if (!parsed) return;  // unreadable or too deeply nested: skipped like any bad frame
    Json data = std::move(*parsed);

    // Reading goes on after this frame, so a later "done" replaces the value.
    if (frame.event == "done") {
        result_ = std::move(data);
        return;
    }
    if (params.error_default && frame.event == "error") {
        auto message = data.is_object() ? data.find("message") : data.end();
        if (data.is_object() && message != data.end() && message->is_string()) {
            error_ = message->get<std::string>();
        } else {
            error_ = std::string(*params.error_default);
        }
        return;
    }
    if (relay) relay(frame.event, std::move(data));
}

std::optional<std::string> EventStreamState::read_chunk(std::string_view bytes, const EventStreamParams& params,
                                                        const EventRelay& relay) {
    // Appending may move the buffer's storage, so no frame view may be held across this call.
    decoder_.decode(bytes, buffer_);
    while (auto text = next_event_frame()) handle_frame(*text, params, relay);
    // Keep only the text after the last complete frame.
    if (start_ > 0) {
        // Erasing waits until the loop is over because the frame views point into the buffer; it
        // also shifts the remaining text once per chunk, not once per frame.
        buffer_.erase(0, start_);
        scan_ -= start_;
        start_ = 0;
    }
    // Only the unfinished remainder counts, in decoded bytes, so a large chunk made of many
    // complete frames passes.
    if (buffer_.size() > max_event_frame_bytes) {
        return std::string("stream failed: an event frame grew past ") +
               std::to_string(max_event_frame_bytes >> 20) + " MiB without its closing blank line";
    }
    return std::nullopt;
}

StreamOutcome finish_event_stream(EventStreamState& state, const EventStreamParams& params) {
    // Text after the last complete frame is dropped unparsed.
    if (state.error()) return {false, nullptr, *state.error()};
    // Reached only without a stored error: an error frame outranks a "done" frame whichever came
    // first.
    if (state.result()) return {true, *state.result(), {}};
    return {false, nullptr, std::string(params.end_text)};
}

std::string event_stream_status_error(const EventStreamParams& params, std::string_view status_text,
                                      std::string_view body) {
    std::string text = utf8_lossy(body);
    std::string prefix = std::string(params.path) + " returned " + std::string(status_text);
    if (params.status_error == StatusErrorForm::StatusAndBody) return prefix + ": " + text;

    // A body that is not JSON becomes null, fails the object test and falls through to the plain
    // status text. So does {"error":"quota"}, while {"error":{"message":"quota"}} gives just
    // "quota".
    Json parsed = parse_json(text).value_or(nullptr);
    if (parsed.is_object()) {
        auto error = parsed.find("error");
        if (error != parsed.end() && error->is_object()) {
            auto message = error->find("message");
            if (message != error->end() && message->is_string()) return message->get<std::string>();
        }
    }
    return prefix;
}

}  // namespace vaxel
