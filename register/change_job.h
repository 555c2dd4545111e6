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

// What ApplyEdit did to the rows.
struct AppliedEdit {
    bool needsOverwriteQuestion = false;  // a store whose ID a row has, not confirmed: nothing done
    size_t removed = 0;                   // a delete: how many rows went
    bool changed = false;                 // the rows changed: the edit belongs to the pending ones
};

// Makes a store or a delete on rows, the one way every caller makes it (the
// job on the file's rows, the document on its own when it gives a job up).
// A store overwrites the first row with its Registration ID, or appends; one
// whose ID a row has and that is not confirmed changes nothing and asks the
// question. A delete removes the selection's rows themselves while rows are
// those they were chosen from (rowsGeneration is theirs, and they were not
// read anew since), otherwise the first row with each of the edit's lines;
// lines no row has are skipped. Throws RegisterError, changing nothing, when
// a stored record cannot be a line.
AppliedEdit ApplyEdit(RegisterModel& rows, const RegisterDocument::Edit& edit, bool confirmed,
                      const std::optional<RegisterDocument::Selection>& selection, uint64_t rowsGeneration,
                      bool rowsReadAnew);

// The first line of every error about writing or reading the register.
std::string CannotCreate(const std::string& path);
std::string CannotOpen(const std::string& path);
std::string NotAnswering(const std::string& path);

}  // namespace corv
