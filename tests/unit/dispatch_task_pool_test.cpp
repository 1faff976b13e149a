/*
 * Checks how a TaskPool grows, stops at its cap, reuses and retires threads, drains its queue and
 * survives exceptions, and how the in-memory credential store behaves. Jobs are held at a gate
 * made from a promise, so a test can look at the pool while they are all unfinished. Since jobs
 * capture locals by reference, each test makes sure they have ended before those locals go.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <latch>
#include <set>
#include <thread>

#include "core/task_pool.hpp"
#include "platform/credential_store.hpp"
#include "support/memory_credential_store.hpp"

namespace vaxel {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, jobs_never_wait_for_busy_threads) {
    TaskPool pool("test-pool");
    constexpr int kBlocked = 16;
    std::promise<void> release;
    // Shared, because all the blocked jobs wait on the same result.
    std::shared_future<void> gate = release.get_future().share();
    std::latch started(kBlocked);
    for (int i = 0; i < kBlocked; ++i) {
        pool.submit([&] {
            started.count_down();
            gate.wait();
        });
    }
    // Every job started although none has ended: the pool grew for them.
    EXPECT_TRUE([&] {
        // Polls for up to five seconds (500 times 10 ms) instead of blocking on the latch, so a
        // pool that fails to grow gives a failed check and not a hang.
        for (int i = 0; i < 500; ++i) {
            if (started.try_wait()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }());
    std::promise<void> quick;
    // With 16 jobs still held, this one needs a seventeenth thread.
    pool.submit([&] { quick.set_value(); });
    EXPECT_EQ(quick.get_future().wait_for(5s), std::future_status::ready);
    release.set_value();
    // The gate must be open by now or this would never return. The wait itself is needed because
    // the promise, gate and latch were declared after the pool and are destroyed before it.
    pool.wait_idle();
}

TEST(TaskPool, beyond_its_cap_jobs_wait_for_the_next_free_thread) {
    TaskPool pool("capped-pool", 30s, 4);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    std::atomic<int> done = 0;
    for (int i = 0; i < 50; ++i) {
        pool.submit([&] {
            const int now = ++running;
            // Raises the maximum to this job's count. A failed exchange reloads seen, and the loop
            // ends once another job has stored as much: with now 3 and most 2 it stores 3, with
            // most already 4 it does nothing.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            gate.wait();
            --running;
            ++done;
        });
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pool.thread_count(), 4u);
    // Of the 50 jobs 4 are held at the gate and 46 are queued.
    EXPECT_EQ(running.load(), 4);
    release.set_value();
    pool.wait_idle();
    EXPECT_EQ(done.load(), 50) << "every queued job ran";
    // Read after the queue has drained, so the cap also held while threads took up the waiting
    // jobs.
    EXPECT_EQ(most.load(), 4);
}

TEST(TaskPool, idle_threads_are_reused_and_named) {
    TaskPool pool("test-named");
    std::set<std::thread::id> ids;
    std::mutex mutex;
    for (int i = 0; i < 50; ++i) {
        // Lets the previous job's thread become idle first; a job submitted while it still counted
        // as busy could start a second one.
        pool.wait_idle();
        pool.run_and_wait([&] {
            // Linux limits a thread name to 16 bytes including the terminator.
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            EXPECT_STREQ(name, "test-named");
            std::lock_guard lock(mutex);
            ids.insert(std::this_thread::get_id());
        });
    }
    // One call at a time never needs more than the thread that is already idle.
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(pool.thread_count(), 1u);
}

TEST(TaskPool, idle_threads_leave_and_the_pool_still_runs_jobs) {
    TaskPool pool("test-idle", 20ms);
    pool.run_and_wait([] {});
    // Allows up to a second for a 20 ms idle limit, and ends as soon as the last thread has left.
    for (int i = 0; i < 100 && pool.thread_count() != 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(pool.thread_count(), 0u);
    std::atomic<bool> ran = false;
    pool.run_and_wait([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(TaskPool, queued_jobs_run_before_the_pool_goes_away) {
    std::atomic<int> ran = 0;
    {
        // The inner scope runs the destructor before the count is checked. The counter lives
        // outside it, so jobs finished during destruction can still write to it.
        TaskPool pool("test-drain");
        for (int i = 0; i < 40; ++i) {
            pool.submit([&] {
                std::this_thread::sleep_for(1ms);
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran, 40);
}

TEST(TaskPool, a_throwing_job_does_not_end_the_process_or_the_pool) {
    TaskPool pool("test-throw");
    pool.submit([] { throw std::runtime_error("x"); });
    // The two ways in treat an exception differently: a submitted job's is swallowed by the pool,
    // while run_and_wait passes it on to its caller.
    EXPECT_THROW(pool.run_and_wait([] { throw std::runtime_error("y"); }), std::runtime_error);
    std::atomic<bool> ran = false;
    pool.run_and_wait([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MemoryCredentialStore, keeps_one_text_per_entry_and_can_be_made_to_fail) {
    platform::MemoryCredentialStore store;
    using Kind = platform::CredentialError::Kind;
    EXPECT_EQ(store.get("svc", "acct").error().kind, Kind::NoEntry);
    ASSERT_TRUE(store.set("svc", "acct", "one"));
    ASSERT_TRUE(store.set("svc", "acct", "two"));
    ASSERT_TRUE(store.set("svc", "other", "three"));
    EXPECT_EQ(store.get("svc", "acct").value(), "two");
    // Three writes leave two entries, since the second replaced the text of the same service and
    // account.
    EXPECT_EQ(store.size(), 2u);

    // The injected error answers get, set and remove alike until it is cleared, and the stored
    // texts stay as they were: "two" is still there afterwards, not "four".
    store.set_failure(platform::CredentialError{Kind::Unreachable, "locked"});
    EXPECT_EQ(store.get("svc", "acct").error().text, "locked");
    EXPECT_FALSE(store.set("svc", "acct", "four"));
    EXPECT_FALSE(store.remove("svc", "acct"));
    store.set_failure(std::nullopt);

    EXPECT_EQ(store.get("svc", "acct").value(), "two");
    ASSERT_TRUE(store.remove("svc", "acct"));
    // Removing what is no longer there is reported as NoEntry and not as success.
    EXPECT_EQ(store.remove("svc", "acct").error().kind, Kind::NoEntry);
}

}  // namespace
}  // namespace vaxel
