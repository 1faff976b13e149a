#include "core/task_pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <future>

namespace vaxel {
namespace {

// A job that throws must not take the process down with its thread; jobs are
// expected to turn their failures into values, so this only reports.
void run_guarded(const std::function<void()>& job, const std::string& pool) {
    try {
        job();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[%s] job ended with an exception: %s\n", pool.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "[%s] job ended with an exception\n", pool.c_str());
    }
}

}  // namespace

TaskPool::TaskPool(std::string name, std::chrono::milliseconds idle_timeout, std::size_t max_threads)
    : name_(std::move(name)), idle_timeout_(idle_timeout), max_threads_(std::max<std::size_t>(1, max_threads)) {}

TaskPool::~TaskPool() {
    std::map<std::thread::id, std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_cv_.notify_all();
    // Threads drain the queue before they leave; nothing is added after stopping_.
    {
        std::unique_lock lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& [id, thread] : threads) thread.join();
}

void TaskPool::reap_finished_locked(std::vector<std::thread>& out) {
    for (auto id : finished_) {
        auto it = threads_.find(id);
        if (it == threads_.end()) continue;
        out.push_back(std::move(it->second));
        threads_.erase(it);
    }
    finished_.clear();
}

void TaskPool::submit(std::function<void()> job) {
    std::vector<std::thread> leaving;
    {
        std::unique_lock lock(mutex_);
        if (stopping_) {
            lock.unlock();
            run_guarded(job, name_);
            return;
        }
        jobs_.push_back(std::move(job));
        reap_finished_locked(leaving);
        // Each waiting thread takes one queued job; start a thread for any job
        // that no waiting thread will take, while the pool has room for one.
        if (waiting_ >= jobs_.size() || threads_.size() >= max_threads_) {
            work_cv_.notify_one();
        } else {
            std::thread thread([this] { worker_loop(); });
            auto id = thread.get_id();
            threads_.emplace(id, std::move(thread));
        }
    }
    for (auto& thread : leaving) thread.join();
}

void TaskPool::run_and_wait(std::function<void()> job) {
    std::promise<void> done;
    auto finished = done.get_future();
    submit([&] {
        try {
            job();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

void TaskPool::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_cv_.wait(lock, [&] { return jobs_.empty() && running_ == 0; });
}

bool TaskPool::wait_idle_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return idle_cv_.wait_for(lock, limit, [&] { return jobs_.empty() && running_ == 0; });
}

std::size_t TaskPool::thread_count() const {
    std::lock_guard lock(mutex_);
    return threads_.size() - finished_.size();
}

void TaskPool::worker_loop() {
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!jobs_.empty()) {
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
            lock.unlock();
            run_guarded(job, name_);
            job = nullptr;  // whatever the job captured is released off the lock
            lock.lock();
            --running_;
            if (jobs_.empty() && running_ == 0) idle_cv_.notify_all();
            continue;
        }
        if (stopping_) return;
        ++waiting_;
        bool woken = work_cv_.wait_for(lock, idle_timeout_, [&] { return stopping_ || !jobs_.empty(); });
        --waiting_;
        if (!woken) {
            // Idle too long: leave; the next submit (or the destructor) joins us.
            finished_.push_back(std::this_thread::get_id());
            return;
        }
    }
}

}  // namespace vaxel
