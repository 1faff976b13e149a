// Pass-through cost of a plain service command: a 5 MB JSON reply from the
// stand-in through `project_report` (dispatcher, task, request helper, parse,
// re-write with sorted keys) to its caller, against a bare HTTP fetch of the
// same bytes in the same run, both with the program's allocator settings.
// The two roads run in pairs, back to back, so the machine's drift falls out
// of each pair's ratio; prints the medians of the times and the median of the
// pairs' ratios.
//
//   service_passthrough [runs]      (default 81 pairs, about 10 s)
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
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
#include "platform/linux/allocator.hpp"
#include "shell/dispatcher.hpp"
#include "standin/standin.hpp"
#include "support/headless_app.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPath = "/v1/projects/report";

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A report-shaped reply of about `bytes`: many records with Markdown texts,
// keys out of order so the re-write has to sort them.
std::string big_reply(std::size_t bytes) {
    std::mt19937 random(7);
    const char* words[] = {"margin", "revenue", "service", "contract", "fleet", "growth", "risk", "audit",
                           "Ålesund", "cash", "debt", "order", "backlog", "€", "segment", "peer"};
    vaxel::OrderedJson comparables = vaxel::OrderedJson::array();
    std::size_t size = 0;
    for (int i = 0; size < bytes; ++i) {
        std::string research;
        for (int w = 0; w < 120; ++w) research += std::string(words[random() % 16]) + (w % 17 == 16 ? ".\n" : " ");
        vaxel::OrderedJson c = {{"status", "completed"}, {"name", "Company " + std::to_string(i)}, {"itemIndex", i},
                         {"research", research}, {"summary", research.substr(0, research.rfind(' ', 200))}, {"auditStatus", "complete"},
                         {"audit", {{"research", "checked"}, {"model", "m"}, {"document", "checked"}}}};
        size += research.size() + 250;
        comparables.push_back(std::move(c));
    }
    vaxel::OrderedJson reply = {{"uuid", "bench"}, {"status", "complete"}, {"name", "Peer comparison"},
                         {"comparables", std::move(comparables)}};
    return reply.dump();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string fmt_ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

double millis_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    vaxel::platform::tune_allocator();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 81;
    standin::Server server{standin::Server::Options{.port = 0, .fast = true}};
    if (auto started = server.start(); !started) {
        std::fprintf(stderr, "stand-in: %s\n", started.error().c_str());
        return 1;
    }
    const std::string body = big_reply(5 * 1024 * 1024);
    server.script("POST", kPath, {.status = 200, .body = body}, standin::always);

    vaxel::ServiceSettings settings;
    settings.app_identifier = "bench.vaxel";
    settings.api_base = server.base_url();
    settings.identity_base = server.base_url();
    settings.extra_ca_pem = read_file(std::string(VAXEL_TEST_CA_DIR) + "/ca.pem");
    const std::string token = server.issue_tokens(3600).access;
    const vaxel::Json args = {{"projectUuid", "bench"}, {"reportUuid", "bench"}};

    vaxel::HeadlessApp app(settings, vaxel::HeadlessApp::default_platform(), nullptr);
    app.auth_state().tokens.value = vaxel::StoredTokens{token, std::nullopt, 4'000'000'000};
    std::vector<vaxel::CommandSpec> rows = vaxel::service_commands();
    vaxel::Dispatcher dispatcher(rows);

    std::string failure;  // the first failure of either road; no ratio is printed then
    // The same request, read whole by the HTTP client and nothing more.
    auto bare = [&]() -> double {
        vaxel::net::HttpRequest request;
        request.method = "POST";
        request.url = settings.api_base + kPath;
        request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
        request.body = vaxel::compact(args);
        request.extra_root_pem = settings.extra_ca_pem;
        request.timeout = std::chrono::seconds(60);
        auto start = Clock::now();
        auto response = vaxel::net::http_send(request);
        double ms = millis_since(start);
        if (!response || response->body.size() != body.size()) failure = "the bare fetch failed";
        return ms;
    };

    auto through_command = [&]() -> double {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        vaxel::IpcAnswer answer;
        vaxel::IpcCall call;
        call.name = "project_report";
        call.args = args;
        call.local_origin = true;
        call.window_label = "main";
        call.webview_label = "main";
        call.respond = [&](vaxel::IpcAnswer a) {
            std::lock_guard lock(mutex);
            answer = std::move(a);
            done = true;
            cv.notify_all();
        };
        auto start = Clock::now();
        dispatcher.dispatch(app, std::move(call));
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return done; });
        double ms = millis_since(start);
        lock.unlock();
        // The command's worker still frees the reply's tree after answering:
        // that is in neither road's time, so the next fetch waits for it.
        app.wait_idle();
        if (!answer.ok || answer.json.size() != body.size()) failure = "the command failed: " + answer.json.substr(0, 200);
        return ms;
    };

    bare();
    through_command();  // warm up both roads
    std::vector<double> bare_ms, command_ms, ratios;
    for (int i = 0; i < runs; ++i) {
        const double bare_time = bare();
        const double command_time = through_command();
        bare_ms.push_back(bare_time);
        command_ms.push_back(command_time);
        ratios.push_back(command_time / bare_time);
    }
    const std::string name = "5 MB reply through a command vs a bare fetch";
    if (!failure.empty()) {
        print_bench_failure(name, failure);
        return 1;
    }
    const double b = median(bare_ms);
    const double c = median(command_ms);
    std::printf("reply size: %.1f MB, runs: %d pairs (medians)\n", body.size() / (1024.0 * 1024.0), runs);
    std::printf("bare fetch: %.1f ms, through the command: %.1f ms\n", b, c);
    print_bench_row(name, fmt_ms(b), fmt_ms(c), median(ratios), "1.50");
    return 0;
}
