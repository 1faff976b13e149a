#pragma once
// The running application without a window: commands run exactly as in the
// program, events go to a callback. Used by tests and the headless command runner.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth_state.hpp"
#include "core/app_handle.hpp"
#include "core/task_pool.hpp"
#include "platform/clock.hpp"
#include "platform/opener.hpp"
#include "platform/save_dialog.hpp"

namespace vaxel {

// Records every URL it is asked to open and opens nothing.
class RecordingOpener final : public platform::Opener {
public:
    Result<void> open_url(std::string_view url) override;
    std::vector<std::string> opened() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
};

// Answers a save dialog with `directory`/suggested name, or cancels when no
// directory is given.
class DirectorySaveDialog final : public platform::SaveDialog {
public:
    explicit DirectorySaveDialog(std::optional<std::filesystem::path> directory = std::nullopt);
    std::optional<std::string> save_file_dialog(std::string_view suggested_name) override;

private:
    std::optional<std::filesystem::path> directory_;
};

class HeadlessApp final : public AppHandle {
public:
    using EventSink = std::function<void(std::string_view name, const Json& payload)>;

    // An in-memory credential store, the system clock, a recording opener and a
    // save dialog that cancels.
    static Platform default_platform();

    HeadlessApp(ServiceSettings settings, Platform platform, EventSink events);
    // Waits for every task already started.
    ~HeadlessApp() override;

    void emit_event(std::string_view name, const Json& payload) override;
    // Channel messages go to the sink set here (none: dropped).
    // Receives records (payloads with a declared member order) as compact JSON
    // text; without it records go to the event sink as plain JSON values.
    using RecordSink = std::function<void(std::string_view name, const std::string& payload_json)>;
    void set_record_sink(RecordSink sink) { records_ = std::move(sink); }
    void emit_record(std::string_view name, const OrderedJson& payload) override;

    using ChannelSink = std::function<void(std::uint32_t channel, const Json& message)>;
    void set_channel_sink(ChannelSink sink);
    void deliver_channel_message(PageChannel channel, const Json& message) override;
    AuthState& auth_state() override { return auth_; }
    const ServiceSettings& settings() const override { return settings_; }
    Platform& platform() override { return platform_; }
    void focus_main_window() override;
    void spawn_task(std::function<void()> job) override;
    void run_blocking(std::function<void()> job) override;

    // Blocks until no task is queued or running.
    void wait_idle();
    int focus_requests() const;

private:
    ServiceSettings settings_;
    Platform platform_;
    EventSink events_;
    std::mutex channel_mutex_;
    ChannelSink channels_;
    RecordSink records_;
    AuthState auth_;
    std::atomic<int> focus_requests_{0};
    // Last, so they are joined before anything a task may touch goes away.
    TaskPool blocking_{"vaxel-blocking"};
    TaskPool workers_{"vaxel-worker"};
};

}  // namespace vaxel
