#pragma once
// A pool of named worker threads that grows on demand: a job starts at once, on
// an idle thread when there is one and on a new thread otherwise, so a slow job
// never holds up another, up to a generous number of threads; beyond that, jobs
// wait for the next free thread. Threads idle for a while leave the pool.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vaxel {

class TaskPool {
public:
    // `name` names every thread (at most 15 bytes are kept by the system).
    explicit TaskPool(std::string name, std::chrono::milliseconds idle_timeout = std::chrono::seconds(30),
                      std::size_t max_threads = kDefaultMaxThreads);
    static constexpr std::size_t kDefaultMaxThreads = 32;
    // Runs every job already submitted, then joins the threads.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Starts the job and does not wait for it. After shutdown has begun the job
    // is run on the calling thread, so nothing submitted is ever dropped.
    void submit(std::function<void()> job);
    // Runs the job on the pool and waits for it to end; what it throws is
    // thrown again here.
    void run_and_wait(std::function<void()> job);

    // Blocks until no job is queued or running.
    void wait_idle();
    // The same, for at most `limit`; says whether the pool became idle.
    bool wait_idle_for(std::chrono::milliseconds limit);

    std::size_t thread_count() const;

private:
    void worker_loop();
    void reap_finished_locked(std::vector<std::thread>& out);

    const std::string name_;
    const std::chrono::milliseconds idle_timeout_;
    const std::size_t max_threads_;
    mutable std::mutex mutex_;
    std::condition_variable work_cv_;
    std::condition_variable idle_cv_;
    std::deque<std::function<void()>> jobs_;
    std::map<std::thread::id, std::thread> threads_;
    std::vector<std::thread::id> finished_;
    std::size_t waiting_ = 0;  // threads blocked waiting for a job
    std::size_t running_ = 0;  // jobs being run
    bool stopping_ = false;
};

}  // namespace vaxel
