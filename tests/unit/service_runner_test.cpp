// The research-run protocol through the headless command runner (vaxel-cmd),
// a separate process speaking one JSON call per line, against the stand-in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.hpp"
#include "core/json.hpp"
#include "standin/standin.hpp"
#include "support/child_process.hpp"

namespace vaxel {
namespace {

constexpr const char* kCopperline = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e02";

// vaxel-cmd as a child process: a call is one line in, its answer one line out.
class Runner {
public:
    // Returns false when a pipe or the child cannot be made. It shows only that the process was
    // started; whether the runner works is first seen in the answer to a call.
    bool start(const std::vector<std::string>& args) {
        int in[2], out[2];
        // Close-on-exec keeps this side's pipe ends out of the child. If the child inherited the
        // write end of its own input, closing to_ would never give it end of input.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
        pid_ = start_child(args, {.stdin_fd = in[0], .stdout_fd = out[1]});
        // The child has its own copies of these two ends. Were out[1] left open here, read() would
        // not report end of file after the runner exits.
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        return pid_ > 0;
    }

    ~Runner() {
        if (to_ >= 0) close(to_);  // end of input: the runner finishes and leaves
        if (pid_ > 0) {
            int status = 0;
            // Allows about 5 seconds, 100 tries 50 ms apart, for the runner to leave by itself.
            // The loop also ends once waitpid has collected the child.
            for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // A child already collected above makes this return -1, not 0, so the kill reaches
            // only a process that is still running.
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        if (from_ >= 0) close(from_);
    }

    // The reply of one call; a failed call fails the test and gives null.
    Json call(const std::string& cmd, const Json& args) {
        const std::string line = compact(Json{{"cmd", cmd}, {"args", args}}) + "\n";
        if (write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            ADD_FAILURE() << "runner input closed";
            return nullptr;
        }
        for (;;) {
            // The 20 seconds apply to each line, so every event that arrives starts the wait
            // afresh.
            auto out = read_line(std::chrono::seconds(20));
            if (!out) {
                ADD_FAILURE() << cmd << ": no answer from the runner";
                return nullptr;
            }
            Json answer = Json::parse(*out, nullptr, false);
            // Events share the output stream with replies and may come before the awaited one.
            // They are skipped, and the next line that is not an event is taken as the answer, so
            // calls must be made one at a time.
            if (answer.contains("event")) continue;
            EXPECT_TRUE(answer.contains("reply")) << cmd << ": " << *out;
            return answer.value("reply", Json(nullptr));
        }
    }

private:
    std::optional<std::string> read_line(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // One read may bring several lines or part of one. With "A\nB\nC" buffered, this call
            // returns A, the next returns B without polling, and C stays until its line break
            // arrives.
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[65536];
            ssize_t n = read(from_, chunk, sizeof chunk);
            // End of file counts as no answer, even if an unfinished line is left in the buffer.
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string buffer_;
};

TEST(ServiceRunner, one_research_run_from_preflight_to_reports) {
    // The unit tests' build builds the runner first; a missing runner is a failure.
    const std::string runner_path = VAXEL_CMD_PROGRAM;
    ASSERT_TRUE(std::filesystem::exists(runner_path)) << "no runner at " << runner_path;

    standin::Server server{standin::Server::Options{.fast = true}};
    auto started = server.start();
    ASSERT_TRUE(started) << started.error();
    Runner runner;
    ASSERT_TRUE(runner.start({runner_path, "--api-base", server.base_url(), "--identity-base", server.base_url(),
                              "--token", server.issue_tokens(3600).access, "--ca-file",
                              std::string(VAXEL_TEST_CA_DIR) + "/ca.pem"}));

    const Json project = {{"projectUuid", kCopperline}};
    // Works on a copy, so the shared project object keeps just its projectUuid and keys from one
    // call do not leak into the next.
    auto with = [&](Json more) {
        Json args = project;
        args.update(more);
        return args;
    };

    // Preflight: what the product needs and whether it can run.
    const Json preflight = runner.call("project_run_preflight", with({{"sku", "peer-comparison"}}));
    ASSERT_TRUE(preflight.value("orderable", false)) << preflight;
    ASSERT_TRUE(preflight.value("hasSelectionGate", false));

    // The user's answers, then the start.
    runner.call("project_product_add", with({{"sku", "peer-comparison"}, {"prefill", {{"focus", "Margins"}}}}));
    const Json start = runner.call("project_run", with({{"sku", "peer-comparison"}}));
    ASSERT_TRUE(start.value("ok", false)) << start;
    std::string report;
    // Only a product that is already running supplies the report id; otherwise it stays empty and
    // the check below stops the test.
    for (const Json& p : start["products"])
        if (p["sku"] == "peer-comparison" && p["status"] == "running") report = p["reportUuid"];
    ASSERT_FALSE(report.empty()) << start;

    auto status = [&] {
        const Json reports = runner.call("project_reports", project);
        for (const Json& item : reports.value("items", Json::array()))
            if (item["uuid"] == report) return item.value("status", std::string());
        return std::string();
    };
    // Asks every 50 ms for up to 15 seconds, at least once. A state that passes between two polls
    // is missed, so wait only for states that last. Running out of time records a failure but does
    // not end the test.
    auto wait_for = [&](const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        std::string seen;
        while ((seen = status()) != wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(seen, wanted);
    };

    // The comparable set is built, then reviewed at the gate.
    wait_for("awaiting_selection");
    const Json gate = runner.call("project_run_gate", with({{"reportUuid", report}}));
    ASSERT_FALSE(gate.value("candidates", Json::array()).empty()) << gate;
    const Json check = runner.call("validate_fan_out_candidate",
                                   with({{"reportUuid", report}, {"name", "Skagen Cold Stores"},
                                         {"url", "skagen-cold.example"}}));
    ASSERT_TRUE(check.value("ok", false)) << check;

    Json included = Json::array();
    for (const Json& c : gate["candidates"]) included.push_back(c["name"]);
    // The validation reply is handed back whole as the added candidate, next to the names of all
    // the proposed ones.
    const Json confirmed = runner.call("project_run_confirm", with({{"reportUuid", report}, {"included", included},
                                                                    {"added", Json::array({check})}}));
    ASSERT_TRUE(confirmed.value("ok", false)) << confirmed;

    // The comparison runs to the end and can be read.
    wait_for("complete");
    const Json detail = runner.call("project_report", with({{"reportUuid", report}}));
    // The one extra is the candidate added by hand: with 4 names included, the finished report
    // must list 5.
    EXPECT_EQ(detail["comparables"].size(), included.size() + 1);
}

}  // namespace
}  // namespace vaxel
