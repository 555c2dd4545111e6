#include "register_worker.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace corv {

namespace {
// Jobs running now across every worker; constant-initialised and trivially
// destroyed, so a job left running may still count itself down during exit.
constinit std::atomic<int> g_jobsRunning{0};
}  // namespace

struct RegisterWorker::Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    bool running = false;  // a job is under way
};

RegisterWorker::RegisterWorker() : m_queue(std::make_shared<Queue>()) {
    m_thread = std::thread([queue = m_queue] {
        std::unique_lock<std::mutex> hold(queue->mutex);
        for (;;) {
            queue->posted.wait(hold, [&] { return queue->stopping || !queue->jobs.empty(); });
            if (queue->stopping) return;
            std::function<void()> job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
            queue->running = true;
            ++g_jobsRunning;  // under the lock: a worker going away sees the job counted
            hold.unlock();
            job();
            job = nullptr;  // what it held goes here, not under the lock
            --g_jobsRunning;
            hold.lock();
            queue->running = false;
        }
    });
}

RegisterWorker::~RegisterWorker() {
    std::deque<std::function<void()>> dropped;
    bool running;
    {
        std::lock_guard<std::mutex> hold(m_queue->mutex);
        m_queue->stopping = true;
        running = m_queue->running;
        dropped.swap(m_queue->jobs);
    }
    m_queue->posted.notify_all();
    // An idle thread ends at once; one blocked in the system is not waited for.
    if (running)
        m_thread.detach();
    else
        m_thread.join();
}

bool RegisterWorker::AnyJobRunning() { return g_jobsRunning.load() > 0; }

void RegisterWorker::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
    }
    m_queue->posted.notify_one();
}

}  // namespace corv
