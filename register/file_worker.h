#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "register_error.h"

namespace corv {

// Runs the register's file work on a thread of its own while the caller waits
// for it, calling whileWaiting every few milliseconds (a window keeps
// answering). A disk or a share that does not answer costs the caller no more
// than the deadline: the work is then given up, told so through the flag it is
// handed (a writer checks it before its rename), and its thread left to end by
// itself; until it has, Busy() is true and no other work should touch what it
// reads.
class FileWorker {
public:
    using Cancelled = std::atomic<bool>;

    std::function<void()> whileWaiting;
    std::chrono::milliseconds deadline{15000};

    // Returns work(cancelled)'s result, or throws what it threw. Throws
    // NoAnswer when the deadline passes first.
    template <typename Work>
    auto Run(Work work) -> std::invoke_result_t<Work, const Cancelled&>;

    // Whether work that was given up still runs.
    bool Busy() const { return m_givenUp && !m_givenUp->done.load(); }

    struct NoAnswer {};

private:
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        std::atomic<bool> done{false};
        Cancelled cancelled{false};
        std::exception_ptr error;
    };
    std::shared_ptr<State> m_givenUp;
};

template <typename Work>
auto FileWorker::Run(Work work) -> std::invoke_result_t<Work, const Cancelled&> {
    using Result = std::invoke_result_t<Work, const Cancelled&>;
    if (m_givenUp && m_givenUp->done) m_givenUp.reset();  // what it left goes with it
    struct Job : State {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
    };
    auto job = std::make_shared<Job>();
    std::thread([job, work = std::move(work)]() mutable {
        {
            // What the work holds goes before it is told done: a caller that
            // goes on finds it let go.
            Work own = std::move(work);
            try {
                if constexpr (std::is_void_v<Result>) {
                    own(job->cancelled);
                } else {
                    job->result.emplace(own(job->cancelled));
                    // Nobody takes what a given-up step made (a lock it took):
                    // it goes at once.
                    if (job->cancelled) job->result.reset();
                }
            } catch (...) {
                job->error = std::current_exception();
            }
        }
        std::lock_guard<std::mutex> hold(job->mutex);
        job->done = true;
        job->finished.notify_all();
    }).detach();

    const auto giveUpAt = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(job->mutex);
            if (job->finished.wait_for(hold, std::chrono::milliseconds(whileWaiting ? 5 : 50),
                                       [&] { return job->done.load(); }))
                break;
        }
        if (std::chrono::steady_clock::now() >= giveUpAt) {
            job->cancelled = true;
            m_givenUp = job;
            throw NoAnswer{};
        }
        if (whileWaiting) whileWaiting();
    }
    if (job->error) std::rethrow_exception(job->error);
    if constexpr (!std::is_void_v<Result>) return std::move(*job->result);
}

}  // namespace corv
