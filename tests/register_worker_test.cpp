// Whether a file job runs anywhere in the process: the program's end asks it,
// and a job whose worker has gone (left running, blocked on a share) must
// still count, while jobs that never ran must not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "register/register_worker.h"

namespace corv {
namespace {

// A job that says it started and then waits until the test lets it go.
struct HeldJob {
    std::promise<void> started;
    std::promise<void> gate;
    std::function<void()> Job() {
        return [this, gate = gate.get_future().share()] {
            started.set_value();
            gate.wait();
        };
    }
};

// The count falls a moment after the job returns, on the worker's thread,
// which a destroyed worker no longer joins: wait for it to fall. The limit
// only keeps a count that never falls from hanging the test.
bool NoJobRunningWithin(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (RegisterWorker::AnyJobRunning()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

constexpr auto kLimit = std::chrono::seconds(30);

TEST(RegisterWorkerTest, AJobCountsWhileItRuns) {
    ASSERT_FALSE(RegisterWorker::AnyJobRunning());
    RegisterWorker worker;
    HeldJob held;
    worker.Post(held.Job());
    held.started.get_future().wait();
    EXPECT_TRUE(RegisterWorker::AnyJobRunning());
    held.gate.set_value();
    EXPECT_TRUE(NoJobRunningWithin(kLimit)) << "the count stayed up after the job ended";
}

TEST(RegisterWorkerTest, AJobLeftRunningByItsWorkerCountsUntilItEnds) {
    ASSERT_FALSE(RegisterWorker::AnyJobRunning());
    auto worker = std::make_unique<RegisterWorker>();
    HeldJob held;
    auto queuedRan = std::make_shared<std::atomic<bool>>(false);
    worker->Post(held.Job());
    worker->Post([queuedRan] { *queuedRan = true; });  // dropped with the worker
    held.started.get_future().wait();
    worker.reset();  // leaves the held job running, drops the queued one
    EXPECT_TRUE(RegisterWorker::AnyJobRunning()) << "a job left running by its worker no longer counts";
    held.gate.set_value();
    EXPECT_TRUE(NoJobRunningWithin(kLimit)) << "the count stayed up after the job ended";
    EXPECT_FALSE(*queuedRan);
}

}  // namespace
}  // namespace corv
