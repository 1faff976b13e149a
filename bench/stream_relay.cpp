// Relay throughput and latency of a streamed command: the stand-in writes small
// "delta" frames; we count how fast they reach a listener through the headless
// application (dispatcher, task, reader, relay, event sink) and compare with a
// bare HTTP client reading the same stream in the same run.
//
//   stream_relay [frames]      (default 20000)
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "api/commands.hpp"
#include "auth/auth_state.hpp"
#include "bench_row.hpp"
#include "build_settings.hpp"
#include "core/command.hpp"
#include "net/http_client.hpp"
#include "platform/clock.hpp"
#include "shell/dispatcher.hpp"
#include "standin/standin.hpp"
#include "support/headless_app.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Both readers subtract a frame's "sentAt" from this value, so a difference is a latency only if
// the stamp counts microseconds on this same steady clock; a wall-clock stamp has another epoch.
std::int64_t now_micros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A file that cannot be opened gives an empty string here, with no error of its own.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What one reading of a stream saw: when it began, when the last delta frame
// arrived, and for each delta frame the time from its writing to its arrival.
struct Reading {
    std::int64_t started = 0;
    std::int64_t finished = 0;
    std::vector<std::int64_t> latencies;  // arrival - written, microseconds
    // The span runs from the request to the last stamped frame: 20000 frames in 50000 us give
    // 400000 frames/s. With no frames `finished` stays 0 and the span is negative; the floor of 1
    // keeps the division valid and the result is 0.
    double frames_per_second() const {
        return latencies.size() * 1e6 / static_cast<double>(std::max<std::int64_t>(1, finished - started));
    }
    // Sorts a copy, so the samples stay in arrival order, and takes the one at index p * size,
    // rounded down: of 4 samples, p = 0.5 picks index 2, the upper middle. The cap keeps p = 1
    // inside the array.
    std::int64_t percentile(double p) const {
        if (latencies.empty()) return 0;
        auto sorted = latencies;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
    }
};

struct Bench {
    standin::Server server{standin::Server::Options{.port = 0, .fast = true}};
    vaxel::ServiceSettings settings;
    std::string token;
    std::vector<vaxel::CommandSpec> rows = vaxel::stream_commands();

    bool start() {
        if (!server.start()) return false;
        // The address is asked for only after the start, since with port 0 the system picks the
        // port.
        settings.api_base = server.base_url();
        settings.identity_base = server.base_url();
        settings.extra_ca_pem = read_file(std::string(VAXEL_TEST_CA_DIR) + "/ca.pem");
        token = server.issue_tokens(3600).access;
        return true;
    }

    // The same request as the command sends, read by the HTTP client alone:
    // it finds the frame ends and each frame's stamp, nothing more.
    Reading bare(const std::string& message) {
        vaxel::net::HttpRequest request;
        request.method = "POST";
        request.url = settings.api_base + "/v1/projects/chat";
        request.headers = {{"Authorization", "Bearer " + token},
                           {"accept", "text/event-stream"},
                           {"Content-Type", "application/json"}};
        request.body = vaxel::compact(vaxel::Json{{"message", message}, {"projectUuid", "bench"}, {"stream", true}});
        request.extra_root_pem = settings.extra_ca_pem;
        Reading reading;
        // A chunk can end anywhere, even between the two newlines that close a frame, so the
        // unfinished tail waits here for the next chunk.
        std::string carry;
        vaxel::net::HttpStreamHandlers handlers;
        handlers.on_head = [](int, const vaxel::net::HttpHeaders&) { return true; };
        handlers.on_chunk = [&](std::string_view chunk) {
            // Taken once, before the search, so all frames of one chunk share an arrival time and
            // the parsing is not counted as latency.
            std::int64_t arrived = now_micros();
            carry.append(chunk);
            std::size_t start = 0;
            // With "a\n\nb\n\nc" in `carry`, the ends are found at 1 and 4, `start` stops at 6,
            // and the erase below leaves "c".
            for (std::size_t end; (end = carry.find("\n\n", start)) != std::string::npos; start = end + 2) {
                std::string_view frame(carry.data() + start, end - start);
                auto at = frame.find("\"sentAt\":");
                if (at == std::string_view::npos) continue;
                // 9 is the length of "sentAt": with its quotes and colon. The number needs no
                // terminator of its own, as atoll stops at the first character that is not a
                // digit.
                reading.latencies.push_back(arrived - std::atoll(frame.data() + at + 9));
                reading.finished = arrived;
            }
            // Must follow the loop: `frame` points into `carry`, and erasing would shift the bytes
            // under it.
            carry.erase(0, start);
            return true;
        };
        reading.started = now_micros();
        auto outcome = vaxel::net::http_stream(request, handlers);
        if (!outcome || outcome->body_error) std::fprintf(stderr, "bare reading failed\n");
        return reading;
    }

    // The command through the dispatcher of a headless application; the
    // listener is the application's event sink.
    Reading relayed(const std::string& message) {
        Reading reading;
        std::mutex mutex;
        std::condition_variable answered_cv;
        bool answered = false;
        bool ok = false;
        {
            // The inner block ends the lock, the dispatcher and then the application while the
            // reading, mutex and flags that the callbacks hold by reference still exist.
            vaxel::HeadlessApp app(settings, vaxel::HeadlessApp::default_platform(),
                                   [&](std::string_view name, const vaxel::Json& payload) {
                                       // The sink is called for other events too; only delta
                                       // frames carry the stamp and count as frames.
                                       if (name != "project:chat-delta") return;
                                       std::int64_t arrived = now_micros();
                                       reading.latencies.push_back(arrived - payload["sentAt"].get<std::int64_t>());
                                       reading.finished = arrived;
                                   });
            app.auth_state().tokens.value = vaxel::StoredTokens{token, std::nullopt, 4'000'000'000};
            vaxel::Dispatcher dispatcher(rows);
            vaxel::IpcCall call;
            call.name = "project_chat";
            call.args = vaxel::Json{{"projectUuid", "bench"}, {"message", message}};
            call.local_origin = true;
            call.window_label = "main";
            call.webview_label = "main";
            // Notifying under the lock matters because the condition variable is a local: the
            // waiter cannot go on to destroy it until this callback releases the mutex.
            call.respond = [&](vaxel::IpcAnswer answer) {
                std::lock_guard lock(mutex);
                ok = answer.ok;
                answered = true;
                answered_cv.notify_all();
            };
            reading.started = now_micros();
            dispatcher.dispatch(app, std::move(call));
            std::unique_lock lock(mutex);
            // The answer may arrive before this wait begins; the flag is tested first, so an early
            // notification is not missed.
            answered_cv.wait(lock, [&] { return answered; });
        }
        if (!ok) std::fprintf(stderr, "relayed reading failed\n");
        return reading;
    }
};

// Keeps the reading with the highest throughput, the earlier one on a tie. `read` runs once even
// when `runs` is below 1.
template <class F>
Reading best_of(int runs, F read) {
    Reading best = read();
    for (int i = 1; i < runs; ++i) {
        Reading next = read();
        if (next.frames_per_second() > best.frames_per_second()) best = std::move(next);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 20000;
    Bench bench;
    if (!bench.start()) {
        std::fprintf(stderr, "stream_relay: the stand-in did not start\n");
        return 1;
    }

    // Throughput: every frame written as fast as the stand-in can.
    const std::string flood = "[[frames:" + std::to_string(frames) + "]]";
    bench.bare(flood);  // warm-up
    Reading bare = best_of(3, [&] { return bench.bare(flood); });
    Reading relayed = best_of(3, [&] { return bench.relayed(flood); });

    // Latency: one frame every 500 microseconds, so nothing queues.
    const std::string paced = "[[frames:" + std::to_string(std::max(1L, frames / 10)) + ",500]]";
    // Alternate the two readers and keep each one's calmest run.
    Reading bare_paced, relayed_paced;
    // By default a paced reading asks for 2000 frames, about one second, so the six readings take
    // some six seconds.
    for (int run = 0; run < 3; ++run) {
        Reading b = bench.bare(paced), r = bench.relayed(paced);
        // The first run must be taken unconditionally: an empty Reading has a median of 0, which
        // no later run would beat.
        if (run == 0 || b.percentile(0.5) < bare_paced.percentile(0.5)) bare_paced = std::move(b);
        if (run == 0 || r.percentile(0.5) < relayed_paced.percentile(0.5)) relayed_paced = std::move(r);
    }

    std::printf("stream_relay: %ld delta frames\n", frames);
    std::printf("  throughput  bare client %10.0f frames/s   relayed to listener %10.0f frames/s   ratio %.2f\n",
                bare.frames_per_second(), relayed.frames_per_second(),
                relayed.frames_per_second() / bare.frames_per_second());
    std::printf("  frames seen bare %zu   relayed %zu\n", bare.latencies.size(), relayed.latencies.size());
    const auto bare_median = bare_paced.percentile(0.5), relayed_median = relayed_paced.percentile(0.5);
    const auto bare_p99 = bare_paced.percentile(0.99), relayed_p99 = relayed_paced.percentile(0.99);
    std::printf("  latency     bare median %5lld us p99 %5lld us   relayed median %5lld us p99 %5lld us\n",
                static_cast<long long>(bare_median), static_cast<long long>(bare_p99),
                static_cast<long long>(relayed_median), static_cast<long long>(relayed_p99));
    // The added latency is a difference of medians, not a median of per-frame differences: 80 us
    // bare and 120 us relayed give 40 us and a ratio of 1.50. The floor of 1 prevents a division
    // by zero.
    std::printf("  added latency per frame: median %lld us, p99 %lld us   ratio (median) %.2f\n",
                static_cast<long long>(relayed_median - bare_median), static_cast<long long>(relayed_p99 - bare_p99),
                static_cast<double>(relayed_median) / static_cast<double>(std::max<std::int64_t>(1, bare_median)));
    const std::string name = "stream frame latency through the relay (median)";
    // The counts must match exactly, so a repeated frame fails the run just as a lost one does.
    // They come from the flood readings, while the row's latencies come from the paced ones.
    if (bare.latencies.size() != static_cast<std::size_t>(frames) ||
        relayed.latencies.size() != static_cast<std::size_t>(frames)) {
        print_bench_failure(name, "frames were lost");
        return 1;
    }
    // The dash fills the goal column: this ratio is reported without a target.
    print_bench_row(name, std::to_string(bare_median) + " us", std::to_string(relayed_median) + " us",
                    static_cast<double>(relayed_median) / static_cast<double>(std::max<std::int64_t>(1, bare_median)), "-");
    return 0;
}
