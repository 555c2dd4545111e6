#pragma once

// The worker's side of a store or a delete: what it is handed, and the job
// that takes the writers' lock, compares the file, makes the change and
// writes. Inside the register core only.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_job.h"
#include "register_document.h"

namespace corv {

// Copies taken on the owner's thread: nothing here is shared with it.
struct ChangeInput {
    std::string path;
    RegisterDocument::Seen seen;
    bool unreached = false;
    RegisterModel rows;
    uint64_t generation = 0;  // of rows, for a delete's selection
    std::vector<RegisterDocument::Edit> pending;
    RegisterDocument::Edit edit;
    bool confirmed = false;                                // a store: the overwrite question was answered
    std::optional<RegisterDocument::Selection> selection;  // a delete
    std::function<void(RegisterDocument::ReplaceStep)> duringReplace;
    StepHook duringStep;                              // see RegisterDocument::duringStep
    std::chrono::milliseconds lockStaleAfter{30000};  // see LockWait
    TimeSource clock = SteadyClock();                 // the document's: judges the lock stale
};

// What the job hands back: the rows as the file now holds them (or as they
// are with a change the file does not hold), and how it ended.
struct ChangeResult {
    uint64_t job = 0;
    RegisterModel rows;
    RegisterDocument::Seen seen;
    std::vector<RegisterDocument::Edit> pending;
    bool unreached = false;
    bool freshRead = false;  // the rows were read from the file anew
    RegisterDocument::ChangeOutcome outcome;
};

ChangeResult RunChange(ChangeInput input, FileJob& job);

// The first line of every error about writing or reading the register.
std::string CannotCreate(const std::string& path);
std::string CannotOpen(const std::string& path);
std::string NotAnswering(const std::string& path);

}  // namespace corv
