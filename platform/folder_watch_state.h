#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace corv {

// What a folder watch shares with its thread on every system. The thread looks
// the folder up, and on a share whose server stopped that lookup waits for it:
// the watch then lets the thread go rather than wait, and both keep this alive.
struct FolderWatchState {
    std::mutex mutex;
    std::condition_variable ended;
    bool stopped = false, done = false;
    std::function<void()> onChange;  // called under mutex, never once stopped
    std::thread thread;

    void Tell() {
        std::lock_guard<std::mutex> hold(mutex);
        if (!stopped) onChange();
    }
    void Ended() {
        std::lock_guard<std::mutex> hold(mutex);
        done = true;
        ended.notify_all();
    }
    // No call comes once this returns. wake (called under the mutex) asks the
    // thread to end; one still in the lookup a moment later ends by itself.
    template <class Wake>
    void Stop(Wake wake) {
        constexpr auto kLetGo = std::chrono::milliseconds(200);
        std::unique_lock<std::mutex> hold(mutex);
        stopped = true;
        wake();
        const bool joinable = ended.wait_for(hold, kLetGo, [this] { return done; });
        hold.unlock();
        if (joinable)
            thread.join();
        else
            thread.detach();
    }
};

}  // namespace corv
