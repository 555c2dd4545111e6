#pragma once

// What the document's own files share: the mailbox, a reading of the whole
// register, the change under way, a printout's reading, the ticker. Inside
// the register core only.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_timings.h"
#include "register_document.h"

namespace corv {

// Where the worker leaves its outcomes for the owner's thread.
struct RegisterDocument::Mailbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void(RegisterDocument&)>> outcomes;
    std::function<void()> wake;  // cleared when the document goes

    void Put(std::function<void(RegisterDocument&)> outcome) {
        std::lock_guard<std::mutex> hold(mutex);
        outcomes.push_back(std::move(outcome));
        arrived.notify_all();
        if (wake) wake();
    }
};

// A reading of the whole register, and where its result waits.
struct RegisterDocument::EarlyRead {
    struct Slot {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<RegisterModel> firstRows;  // the first screenful, before the rest
        std::optional<Loaded> loaded;
        // The error's text, not the error: the reading's thread may let go of
        // its part of the slot while the owner's catch still reads a shared one.
        std::optional<std::string> error;
        std::string readPath;  // the path read: the fallback when path names no register
        bool noFile = false;   // no file was there
        // Tells the document's mailbox of the first rows (false) and of the end (true).
        std::function<void(bool ended)> tell;
        void Tell(std::unique_lock<std::mutex>& hold, bool ended) {
            auto told = tell;
            hold.unlock();
            if (told) told(ended);
        }
    };
    std::string path;
    std::string fallback;
    std::shared_ptr<ReadProgress> progress = std::make_shared<ReadProgress>();
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();
    std::shared_ptr<RegisterWorker> worker;  // the thread it runs on
    // When its bytes last moved, as the owner saw it by the owner's clock
    // (the owner's thread only); none before the owner first looked.
    uint64_t seenDone = 0;
    std::optional<std::chrono::steady_clock::time_point> movedAt;

    // How long its bytes have stood still, now being now.
    std::chrono::steady_clock::duration StillFor(std::chrono::steady_clock::time_point now) {
        if (const uint64_t done = progress->Done(); done != seenDone || !movedAt) {
            seenDone = done;
            movedAt = now;
        }
        return now - *movedAt;
    }

    // Runs the reading on worker; its news go to the slot's tell.
    void Post(std::function<void()> first, std::function<void()> starts);
    bool Done() const {
        std::lock_guard<std::mutex> hold(slot->mutex);
        return slot->done;
    }
};

// The store or delete under way, as its owner sees it.
struct RegisterDocument::Change {
    uint64_t id = 0;
    std::shared_ptr<FileJob> job;
    Edit edit;
    bool confirmed = false;
    std::optional<Selection> selection;
    ChangeDone done;
    uint64_t progress = 0, lockMark = 0;
    std::chrono::steady_clock::time_point movedAt;
    bool begun = false;  // the worker took it up: its stall is counted from then
    bool givenUp = false, notAnswering = false;
    std::string toldWaiting;  // what it was last told to wait for
};

struct RegisterDocument::TextRead {
    uint64_t id = 0;
    std::shared_ptr<ReadProgress> meter = std::make_shared<ReadProgress>();
    TextDone done;
    uint64_t seen = 0;
    std::chrono::steady_clock::time_point movedAt;
};

// Wakes the owner while file work is under way, so that a disk that sends no
// outcome is noticed (see Deliver).
struct RegisterDocument::Ticker {
    std::mutex mutex;
    std::condition_variable changed;
    bool ticking = false, stop = false;
    std::thread thread;

    void Run(const std::shared_ptr<Mailbox>& mailbox) {
        thread = std::thread([this, mailbox] {
            std::unique_lock<std::mutex> hold(mutex);
            while (!stop) {
                changed.wait_for(hold, kOwnerTick, [this] { return stop; });
                if (stop || !ticking) continue;
                std::lock_guard<std::mutex> box(mailbox->mutex);
                if (mailbox->wake) mailbox->wake();
            }
        });
    }
    ~Ticker() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            stop = true;
        }
        changed.notify_all();
        if (thread.joinable()) thread.join();
    }
};

// A count of matching rows; its thread reads the document's rows, and is
// stopped and joined before anything changes them.
struct RegisterDocument::MatchCount {
    uint64_t id = 0;
    MatchesDone done;
    std::atomic<bool> stop{false};
    std::thread thread;

    ~MatchCount() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

struct RegisterDocument::LookResult {
    uint64_t changes = 0;  // the document's state the look started from
    std::optional<Loaded> found;
};

}  // namespace corv
