/*
 * Runs the program's commands in one process against a local server, with test doubles where the
 * desktop would be. SetUp starts the server first, since its address goes into the settings, then
 * builds the application around the shared doubles and puts fresh tokens in place. A test scripts
 * replies and dialog locations before it uses call(), which sends a command through the dispatcher
 * and waits for the answer. Afterwards it looks at the recorded requests, suggested names, events
 * and written files. The dialog's lists and the event list sit behind mutexes, so another thread
 * may fill them.
 */
#pragma once
// Shared by the save, upload and link tests: a headless application signed in
// to an in-process stand-in, a scripted save dialog, a temporary folder, the
// emitted events, and the page's call through the dispatcher.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "auth/auth_state.hpp"
#include "core/command.hpp"
#include "dispatch_test_support.hpp"
#include "net/trust_anchors.hpp"
#include "platform/opener.hpp"
#include "platform/picked_files.hpp"
#include "platform/save_dialog.hpp"
#include "shell/dispatcher.hpp"
#include "standin/standin.hpp"
#include "support/headless_app.hpp"

namespace vaxel::testing {

// Answers each dialog with the next scripted location (none = cancel) and
// remembers every suggested name.
class ScriptedSaveDialog final : public platform::SaveDialog {
public:
    void answer(std::optional<std::string> location) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(location));
    }
    std::optional<std::string> save_file_dialog(std::string_view suggested_name) override {
        std::lock_guard lock(mutex_);
        // The name is recorded before the answer is looked up, so cancelled dialogs show in
        // suggested() too. With no answer queued the dialog cancels instead of waiting, and a test
        // that forgot to script one gets a null reply.
        suggested_.emplace_back(suggested_name);
        if (answers_.empty()) return std::nullopt;
        auto next = std::move(answers_.front());
        answers_.pop_front();
        return next;
    }
    std::vector<std::string> suggested() const {
        std::lock_guard lock(mutex_);
        return suggested_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::optional<std::string>> answers_;
    std::vector<std::string> suggested_;
};

struct Event {
    std::string name;
    Json payload;
};

// A random number after the prefix keeps runs that share the temp folder apart. The caller removes
// the folder; the fixture does so in TearDown.
inline std::filesystem::path fresh_temp_dir(const char* prefix) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A file that can't be opened reads as an empty string, so a test that expects empty contents
// should check existence or size instead.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TransferFixture : public ::testing::Test {
protected:
    static constexpr const char* kProject = "5d0c9a52-7f0e-4c1e-9a4e-1f7b2c3d4e01";  // a seeded project

    // `fast_standin`: the stand-in's simulated work finishes fifty times sooner.
    explicit TransferFixture(std::vector<CommandSpec> rows, bool fast_standin = true)
        : server(standin::Server::Options{.fast = fast_standin}), rows_(std::move(rows)), dispatcher_(rows_) {}

    void SetUp() override {
        auto started = server.start();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // copes with an app that was not built and an empty dir.
        ASSERT_TRUE(started) << started.error();
        dir = fresh_temp_dir("vaxel-files-test");

        ServiceSettings settings = testing::test_settings();
        settings.api_base = server.base_url();
        settings.site_url = "https://vaxel.test";
        settings.extra_ca_pem = std::string(net::build_test_root_pem());
        settings.allow_loopback_http = true;
        Platform platform = HeadlessApp::default_platform();
        platform.save_dialog = dialog;
        platform.opener = opener;
        platform.picked_files = picked;
        // The callback holds this and writes to events_, so the application must not outlive the
        // fixture's event list.
        app = std::make_unique<HeadlessApp>(settings, platform, [this](std::string_view name, const Json& payload) {
            std::lock_guard lock(events_mutex_);
            events_.push_back({std::string(name), payload});
        });
        sign_in();
    }

    void TearDown() override {
        // The application goes first: app is declared before events_ and would otherwise be
        // destroyed after it, while its callback still refers to that list.
        app.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    void sign_in() {
        auto tokens = server.issue_tokens(3600);
        std::lock_guard lock(app->auth_state().tokens.mutex);
        // The expiry is an absolute time in Unix seconds, an hour ahead to match the 3600 asked of
        // the server: at 1700000000 it is 1700003600.
        app->auth_state().tokens.value = StoredTokens{
            tokens.access, tokens.refresh,
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count()) +
                3600};
    }

    // The page's call, answered through the dispatcher as in the program.
    IpcAnswer call(std::string_view name, const Json& args, std::chrono::seconds wait = std::chrono::seconds(30)) {
        // The callback shares ownership of the promise, so an answer that arrives after the wait
        // has run out still finds it alive.
        auto promise = std::make_shared<std::promise<IpcAnswer>>();
        auto future = promise->get_future();
        bool matched = dispatcher_.dispatch(
            *app, make_call(std::string(name), args, [promise](IpcAnswer answer) { promise->set_value(std::move(answer)); }));
        if (!matched) return ipc_error("no such command");
        if (future.wait_for(wait) != std::future_status::ready) return ipc_error("no answer");
        return future.get();
    }

    // The reply as JSON, or the error text as a JSON string.
    static Json value_of(const IpcAnswer& answer) { return Json::parse(answer.json); }

    // Matches the start of the path: "/storage/" finds any stored file, while
    // "/v1/projects/export" doesn't take in "/v1/projects/report/export".
    std::vector<standin::RecordedRequest> requests_to(const std::string& method, const std::string& path_prefix) {
        std::vector<standin::RecordedRequest> out;
        for (auto& r : server.requests())
            if (r.method == method && r.path.starts_with(path_prefix)) out.push_back(r);
        return out;
    }

    std::vector<Event> events() {
        std::lock_guard lock(events_mutex_);
        return events_;
    }

    standin::Server server;
    std::shared_ptr<ScriptedSaveDialog> dialog = std::make_shared<ScriptedSaveDialog>();
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<platform::PickedFiles> picked = std::make_shared<platform::PickedFiles>();
    std::unique_ptr<HeadlessApp> app;
    std::filesystem::path dir;

private:
    // Must stay declared before dispatcher_: members are initialised in declaration order, and the
    // constructor passes rows_ to the dispatcher.
    std::vector<CommandSpec> rows_;
    Dispatcher dispatcher_;
    std::mutex events_mutex_;
    std::vector<Event> events_;
};

}  // namespace vaxel::testing
