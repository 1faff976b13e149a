// Fuzzes the event-stream reader: arbitrary bytes, cut into arbitrary chunks,
// under each command's parameters. Besides the sanitizers it checks that the
// chunking never changes what is relayed or answered, that relayed data
// writes back as valid JSON and nests no deeper than the reader's limit, and
// that the buffer stays within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "api/event_stream.hpp"
#include "core/json_read.hpp"
#include "json_depth.hpp"

namespace {

using namespace std::chrono_literals;
using vaxel::DataRule;
using vaxel::EventStreamParams;
using vaxel::StatusErrorForm;

const EventStreamParams params_table[] = {
    {"/v1/projects/chat", 300s, DataRule::DropOneSpace, StatusErrorForm::MessageOrStatus, "The chat request failed",
     "the answer ended without a result"},
    {"/v1/entities/resolve", 300s, DataRule::Trim, StatusErrorForm::StatusAndBody, std::nullopt,
     "the lookup ended without a result"},
};

struct Run {
    std::vector<std::string> events;
    std::string outcome;
};

Run read(const std::vector<std::string_view>& chunks, const EventStreamParams& params) {
    Run run;
    vaxel::EventStreamState state;
    vaxel::EventRelay relay = [&](const std::string& event, vaxel::Json data) {
        if (json_depth(data) > vaxel::max_json_depth) std::abort();
        std::string text = vaxel::compact(data);
        // What is emitted must read back as the same value.
        if (vaxel::Json::parse(text, nullptr, false) != data) std::abort();
        run.events.push_back(event + "\n" + text);
    };
    for (auto chunk : chunks) {
        if (auto failed = state.read_chunk(chunk, params, relay)) {
            run.outcome = "failed:" + *failed;
            return run;
        }
        if (state.buffer().size() > vaxel::max_event_frame_bytes) std::abort();
    }
    vaxel::StreamOutcome end = vaxel::finish_event_stream(state, params);
    run.outcome = end.ok ? "ok:" + vaxel::compact(end.value) : "error:" + end.error;
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const EventStreamParams& params = params_table[data[0] & 1];
    const unsigned seed = data[1];
    std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);

    // Whole body in one chunk, then cut at lengths drawn from the seed.
    Run whole = read({body}, params);
    std::vector<std::string_view> chunks;
    unsigned state = seed | 1;
    for (std::size_t at = 0; at < body.size();) {
        state = state * 1103515245u + 12345u;
        std::size_t len = 1 + (state >> 16) % 7;
        chunks.push_back(body.substr(at, len));
        at += len;
    }
    Run cut = read(chunks, params);
    if (whole.events != cut.events || whole.outcome != cut.outcome) std::abort();

    // The status-error texts accept any body.
    (void)vaxel::event_stream_status_error(params, "500 Internal Server Error", body);
    return 0;
}
