/*
 * Stands in for the application so that sign-in code can run with no browser, no system keychain
 * and no background threads. FakeApp creates a clock, an opener and a credential store, keeps
 * shared pointers to them, and puts the same pointers into the Platform it hands out, so a test
 * steers through the public members what the tested code reaches through platform(). Jobs given to
 * spawn_task queue up until run_tasks, and emitted events collect as text behind the same mutex.
 * The two free functions at the end serve tests that talk to a local server.
 */
#pragma once
// An application handle for sign-in tests: in-memory credential store, a
// clock the test sets, an opener that records URLs, events recorded as
// compact JSON text, and tasks kept until the test runs them.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/auth_state.hpp"
#include "build_settings.hpp"
#include "core/app_handle.hpp"
#include "core/settings.hpp"
#include "net/build_service_settings.hpp"
#include "net/http_client.hpp"
#include "platform/clock.hpp"
#include "platform/credential_store.hpp"
#include "platform/opener.hpp"

namespace vaxel::testing {

// Time stands still until set() is called. The value is atomic, so one thread may set it while
// another reads.
class FakeClock final : public platform::Clock {
public:
    explicit FakeClock(std::int64_t now) : now_(now) {}
    std::int64_t now_unix_seconds() override { return now_; }
    void set(std::int64_t now) { now_ = now; }

private:
    std::atomic<std::int64_t> now_;
};

class FakeOpener final : public platform::Opener {
public:
    Result<void> open_url(std::string_view url) override {
        std::lock_guard lock(mutex_);
        // The URL is recorded before the failure check, so a refused open still adds an entry to
        // urls.
        urls.emplace_back(url);
        if (failure) return fail(*failure);
        return {};
    }
    // Guards open_url only. Tests touch urls and failure directly, so they must do that while no
    // other thread is opening a URL.
    std::mutex mutex_;
    std::vector<std::string> urls;
    std::optional<std::string> failure;
};

class FakeCredentialStore final : public platform::CredentialStore {
public:
    using Key = std::pair<std::string, std::string>;
    std::expected<std::string, platform::CredentialError> get(std::string_view service,
                                                              std::string_view account) override {
        std::lock_guard lock(mutex_);
        auto it = entries.find(Key(service, account));
        if (it == entries.end())
            return std::unexpected(platform::CredentialError{platform::CredentialError::Kind::NoEntry,
                                                             "No matching entry found in secure storage"});
        return it->second;
    }
    std::expected<void, platform::CredentialError> set(std::string_view service, std::string_view account,
                                                       std::string_view secret) override {
        std::lock_guard lock(mutex_);
        // Checked before the write, so a refused set leaves entries as they were. The failure is
        // not used up: it applies to later calls until the test resets it.
        if (set_failure) return std::unexpected(*set_failure);
        entries[Key(service, account)] = std::string(secret);
        return {};
    }
    std::expected<void, platform::CredentialError> remove(std::string_view service,
                                                          std::string_view account) override {
        std::lock_guard lock(mutex_);
        if (remove_failure) return std::unexpected(*remove_failure);
        // erase returns the number of entries removed, so removing the same key twice succeeds
        // once and then gives NoEntry.
        if (entries.erase(Key(service, account)) == 0)
            return std::unexpected(platform::CredentialError{platform::CredentialError::Kind::NoEntry, "none"});
        return {};
    }
    std::optional<std::string> secret(const std::string& service, const std::string& account) {
        std::lock_guard lock(mutex_);
        auto it = entries.find(Key(service, account));
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }

    std::mutex mutex_;
    std::map<Key, std::string> entries;
    std::optional<platform::CredentialError> set_failure;
    std::optional<platform::CredentialError> remove_failure;
};

class FakeApp final : public AppHandle {
public:
    // The fixed default time makes expiry sums exact: a lifetime of 3600 seconds ends at
    // 1'700'003'600.
    explicit FakeApp(ServiceSettings settings, std::int64_t now = 1'700'000'000)
        : clock(std::make_shared<FakeClock>(now)),
          opener(std::make_shared<FakeOpener>()),
          store(std::make_shared<FakeCredentialStore>()),
          settings_(std::move(settings)) {
        platform_.clock = clock;
        platform_.opener = opener;
        platform_.credentials = store;
    }

    // Both overloads turn the payload into text at once, so tests can compare whole strings,
    // member order included.
    void emit_event(std::string_view name, const Json& payload) override { record(name, compact(payload)); }
    void emit_record(std::string_view name, const OrderedJson& payload) override { record(name, compact(payload)); }
    AuthState& auth_state() override { return auth_; }
    const ServiceSettings& settings() const override { return settings_; }
    Platform& platform() override { return platform_; }
    void focus_main_window() override { ++focus_requests; }
    void spawn_task(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(job));
    }
    // Runs the job on the calling thread and returns after it, unlike spawn_task, which only
    // queues.
    void run_blocking(std::function<void()> job) override { job(); }

    // Runs the tasks started so far, in order, on this thread.
    std::size_t run_tasks() {
        std::vector<std::function<void()>> jobs;
        {
            std::lock_guard lock(mutex_);
            // The queue is emptied under the lock but the jobs run outside it, because a job that
            // emits an event or spawns a task takes this same non-recursive mutex. A task spawned
            // by a job waits for the next call: one job that spawns another gives a return value
            // of 1 and leaves pending_tasks() at 1.
            jobs.swap(tasks_);
        }
        for (auto& job : jobs) job();
        return jobs.size();
    }
    std::size_t pending_tasks() {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }
    // Returns a copy, so events emitted later do not show up in it.
    std::vector<std::pair<std::string, std::string>> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void clear_events() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    std::optional<std::string> stored_secret() { return store->secret(settings_.app_identifier, "oauth-tokens"); }

    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeOpener> opener;
    std::shared_ptr<FakeCredentialStore> store;
    std::atomic<int> focus_requests{0};

private:
    void record(std::string_view name, std::string payload) {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(name), std::move(payload));
    }

    ServiceSettings settings_;
    Platform platform_;
    AuthState auth_;
    // Guards tasks_ and events_ only; auth_, settings_ and platform_ are handed out by reference
    // without it.
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::vector<std::pair<std::string, std::string>> events_;
};

// Waits until a freshly started local server answers (one request), so that
// stopping it right after start does not race with its listening thread.
inline bool answers(const std::string& base_url, const std::string& extra_root_pem) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        // A truthy result is enough; the status is not looked at. A server that records requests
        // will have this probe among them.
        if (net::http_send({.url = base_url + "/", .extra_root_pem = extra_root_pem})) return true;
    }
    return false;
}

// Settings that send every request to a local stand-in at `base_url`.
inline ServiceSettings standin_settings(const std::string& base_url) {
    ServiceSettings s;
    s.app_identifier = "com.vaxel.test";
    s.identity_base = s.api_base = base_url;
    s.client_id = VAXEL_CLIENT_ID;
    s.extra_ca_pem = build_service_settings().extra_ca_pem;
    return s;
}

}  // namespace vaxel::testing
