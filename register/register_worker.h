#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace corv {

// The one thread that does a register's file work: reads, looks for other
// writers' changes, stores and deletes run there one after another, in the
// order they were posted. A job takes what it needs by value and hands its
// outcome on by itself (see RegisterDocument): nothing here refers to a window
// or to a document.
//
// Going away never waits for a job: queued jobs are dropped, and a job still
// running (a read blocked on a share that does not answer) is left to end on
// its own; everything it touches is its own.
class RegisterWorker {
public:
    RegisterWorker();
    ~RegisterWorker();
    RegisterWorker(const RegisterWorker&) = delete;
    RegisterWorker& operator=(const RegisterWorker&) = delete;

    void Post(std::function<void()> job);

    // Whether a job of any worker of this process runs now, one whose worker
    // has gone among them: such a job may wait on a share that does not answer,
    // and the process then ends without its static destructors, which the job
    // could still use.
    static bool AnyJobRunning();

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;
    std::thread m_thread;
};

}  // namespace corv
