#pragma once
// Shared by the command-channel tests: a headless application and a recorder of
// call answers that notices a second answer to the same call.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/ipc.hpp"
#include "support/headless_app.hpp"

namespace vaxel::testing {

class AnswerLog {
public:
    // A respond function for the call tagged `tag`.
    std::function<void(IpcAnswer)> responder(std::string tag) {
        return [this, tag](IpcAnswer answer) {
            std::lock_guard lock(mutex_);
            ++counts_[tag];
            answers_.insert_or_assign(tag, std::move(answer));
            order_.push_back(tag);
            cv_.notify_all();
        };
    }

    // The answer of `tag`, waiting up to five seconds for it.
    std::optional<IpcAnswer> wait(const std::string& tag) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, std::chrono::seconds(5), [&] { return answers_.contains(tag); }))
            return std::nullopt;
        return answers_.at(tag);
    }

    bool wait_count(std::size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return order_.size() >= n; });
    }

    int count(const std::string& tag) {
        std::lock_guard lock(mutex_);
        auto it = counts_.find(tag);
        return it == counts_.end() ? 0 : it->second;
    }

    std::vector<std::string> order() {
        std::lock_guard lock(mutex_);
        return order_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, IpcAnswer> answers_;
    std::map<std::string, int> counts_;
    std::vector<std::string> order_;
};

inline IpcCall make_call(std::string name, std::optional<Json> args, std::function<void(IpcAnswer)> respond,
                         bool local = true, std::string window = "main") {
    IpcCall call;
    call.name = std::move(name);
    call.args = std::move(args);
    call.local_origin = local;
    call.window_label = std::move(window);
    call.respond = std::move(respond);
    return call;
}

inline ServiceSettings test_settings() {
    ServiceSettings s;
    s.app_identifier = "test.vaxel";
    s.api_base = "https://127.0.0.1:1";
    s.identity_base = "https://127.0.0.1:1";
    return s;
}

}  // namespace vaxel::testing
