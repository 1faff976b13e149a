/*
 * Runs the application's services without a window by replacing each visible effect with a
 * callback, a counter or a recorded value. Tasks go to one pool and blocking jobs to another, and
 * both the destructor and wait_idle drain the workers before the blocking pool, because a running
 * task can still hand over blocking work. The recording opener and the channel sink have their own
 * mutexes, since calls may come from pool threads.
 */
#include "support/headless_app.hpp"

#include "platform/clock.hpp"
#include "platform/credential_store.hpp"
#include "platform/opener.hpp"
#include "platform/save_dialog.hpp"
#include "support/memory_credential_store.hpp"

namespace vaxel {

Result<void> RecordingOpener::open_url(std::string_view url) {
    std::lock_guard lock(mutex_);
    urls_.emplace_back(url);
    return {};
}

std::vector<std::string> RecordingOpener::opened() const {
    std::lock_guard lock(mutex_);
    return urls_;
}

DirectorySaveDialog::DirectorySaveDialog(std::optional<std::filesystem::path> directory)
    : directory_(std::move(directory)) {}

std::optional<std::string> DirectorySaveDialog::save_file_dialog(std::string_view suggested_name) {
    if (!directory_) return std::nullopt;
    // Only the last component of the suggestion is used, as a file chooser would.
    auto name = std::filesystem::path(std::string(suggested_name)).filename();
    // A suggestion such as "a/.." or "dir/" leaves no usable last component: the first gives "..",
    // the second an empty name. Both would otherwise name a directory.
    if (name.empty() || name == "." || name == "..") name = "download";
    return (*directory_ / name).string();
}

Platform HeadlessApp::default_platform() {
    return Platform{
        .credentials = std::make_shared<platform::MemoryCredentialStore>(),
        .opener = std::make_shared<RecordingOpener>(),
        .clock = std::make_shared<platform::SystemClock>(),
        .save_dialog = std::make_shared<DirectorySaveDialog>(),
    };
}

HeadlessApp::HeadlessApp(ServiceSettings settings, Platform platform, EventSink events)
    : settings_(std::move(settings)), platform_(std::move(platform)), events_(std::move(events)) {}

HeadlessApp::~HeadlessApp() {
    // Tasks may start blocking work; let them all end while both pools live.
    workers_.wait_idle();
    blocking_.wait_idle();
}

void HeadlessApp::emit_event(std::string_view name, const Json& payload) {
    if (events_) events_(name, payload);
}

void HeadlessApp::emit_record(std::string_view name, const OrderedJson& payload) {
    // The return keeps a record from being delivered twice: once a record sink is set, the base
    // class's path is not taken.
    if (records_) return records_(name, compact(payload));
    AppHandle::emit_record(name, payload);
}

void HeadlessApp::set_channel_sink(ChannelSink sink) {
    std::lock_guard lock(channel_mutex_);
    channels_ = std::move(sink);
}

void HeadlessApp::deliver_channel_message(PageChannel channel, const Json& message) {
    // The lock is held while the sink runs, so messages arrive one at a time; a sink that calls
    // set_channel_sink or delivers another message itself would deadlock.
    std::lock_guard lock(channel_mutex_);
    if (channels_) channels_(channel.id, message);
}

void HeadlessApp::focus_main_window() { ++focus_requests_; }

void HeadlessApp::spawn_task(std::function<void()> job) { workers_.submit(std::move(job)); }

void HeadlessApp::run_blocking(std::function<void()> job) { blocking_.run_and_wait(std::move(job)); }

void HeadlessApp::wait_idle() {
    workers_.wait_idle();
    blocking_.wait_idle();
}

int HeadlessApp::focus_requests() const { return focus_requests_.load(); }

}  // namespace vaxel
