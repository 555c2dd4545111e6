// The register's file work on its worker, seen from the document's owner:
// what a store is told matches what the disk ends up holding, a store given
// up never lands, one past its commit is waited for, a change is made once,
// and the document may go while a job still hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/file_io.h"
#include "register/clock.h"
#include "register/register_document.h"
#include "register/register_error.h"
#include "register_records.h"
#include "temp_dir.h"

namespace corv {
namespace {

using test::Item;
using test::Line;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Step = RegisterDocument::ReplaceStep;

class FileWorkTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir / "REGLIST.CSV";
    // The stall limit's time: it passes only when a test moves it on.
    SteppedClock clock;
    static constexpr auto kStall = std::chrono::seconds(15);
    std::unique_ptr<RegisterDocument> doc = std::make_unique<RegisterDocument>();
    // Shared with the write that waits on them: it may outlive the document and the test.
    struct Gate {
        std::atomic<bool> held{false}, release{false};
        std::atomic<bool> markStill{false}, markHeld{false};  // the share does not answer the lock's mark
        std::atomic<int> marks{0}, looks{0};                  // the lock's mark renewed; another's lock looked at
        void Wait() const {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::optional<RegisterDocument::ChangeOutcome> told;
    int toldCount = 0, notAnswering = 0;

    ~FileWorkTest() override { gate->release = true; }

    void Open(const std::string& bytes) {
        WriteBytes(path, bytes);
        doc->SetClock(clock.Reader());
        doc->Load(path);
        doc->Fill();
        doc->onNotAnswering = [this](const std::string&) { ++notAnswering; };
        Watch({}, false);
    }
    // The write stops at step until the test lets it go: a disk that does not answer there.
    void HoldAt(Step where) {
        doc->duringReplace = [gate = gate, where](Step step) {
            if (step != where) return;
            gate->held = true;
            gate->Wait();
        };
    }
    // Steps of the write are counted, one (when given) is held as it starts,
    // and with markStill the lock's mark is held too: a share that stops
    // answering altogether, not only the write's step.
    void Watch(std::optional<WriteStep> hold, bool markStill) {
        gate->markStill = markStill;
        doc->duringStep = [gate = gate, hold](WriteStep step, bool ended) {
            if (step == WriteStep::Mark && ended) ++gate->marks;
            if (step == WriteStep::Look) ++gate->looks;
            if (ended) return;
            if (step == WriteStep::Mark && gate->markStill) {
                gate->markHeld = true;
                gate->Wait();
            }
            if (step == hold) {
                gate->held = true;
                gate->Wait();
            }
        };
    }
    RegisterDocument::ChangeDone Tell() {
        return [this](const RegisterDocument::ChangeOutcome& outcome) {
            told = outcome;
            ++toldCount;
        };
    }
    // Waits for an event of the worker (a gate reached): true when it came.
    // The limit is a safeguard against a hang, not a measure.
    static bool WaitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 6000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return condition();
    }
    // The owner's side: outcomes taken as they come, as a window's loop would;
    // with stalling, the stall limit passes between two looks, until condition.
    bool DeliverUntil(const std::function<bool()>& condition, bool stalling = false) {
        for (int i = 0; i < 6000 && !condition(); ++i) {
            doc->Deliver();
            if (stalling) clock.Advance(kStall);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }
    // Once held at its gate, the store stalls: the stall limit passes, over
    // and over, until the owner gives it up (or hears that it does not answer).
    bool StallUntil(const std::function<bool()>& condition) {
        return WaitFor([&] { return gate->held.load(); }) && DeliverUntil(condition, true);
    }
    // The stall limit passes twice over, rounds times, while the store is held,
    // with a move of what counts (by the lock's mark, or another's lock looked
    // at) between two looks of the owner: no stall.
    void PassWhileMoving(std::atomic<int>& moves, int rounds) {
        doc->Deliver();
        for (int round = 0; round < rounds; ++round) {
            const int before = moves;
            clock.Advance(2 * kStall);
            ASSERT_TRUE(WaitFor([&] { return moves > before; })) << "round " << round;
            doc->Deliver();
        }
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Ids() const { return test::IdsOf(*doc); }
    std::string NotAnsweringText() const {
        return "Cannot create file " + DisplayPath(path) +
               ".\nThe disk or the shared folder that holds it does not answer; nothing was written.";
    }
    // After a store that was given up: the register as it was, nothing left
    // beside it, and the change kept for the next store, made once.
    void ExpectNeverLandsAndIsKept() {
        gate->release = true;
        ASSERT_TRUE(DeliverUntil([&] { return doc->CurrentState() == RegisterDocument::State::Ready; }));
        EXPECT_EQ(toldCount, 1);  // told once: the job's own end is not told again
        EXPECT_EQ(ReadBytes(path), Line("A"));
        EXPECT_EQ(Names(), (std::vector<std::string>{"REGLIST.CSV"}));  // no temporary, no lock
        doc->duringReplace = nullptr;
        doc->duringStep = nullptr;
        doc->Store(Item("NEXT"), false);
        EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("NEXT"));
        EXPECT_FALSE(doc->HasUnwrittenChanges());
    }
    void Reset() {
        gate->release = true;
        doc = std::make_unique<RegisterDocument>();
        gate = std::make_shared<Gate>();
        told.reset();
        toldCount = notAnswering = 0;
    }
};

// Held before its commit (while it writes, or in the last comparison before
// the rename) by a share that answers nothing (the lock's mark stands still
// too), a store is given up: told so at once, never renamed later, its lock
// let go when it ends, and the change kept for the next store, made once.
TEST_F(FileWorkTest, AStoreGivenUpBeforeItsCommitIsToldNotWrittenAndNeverLands) {
    for (const Step step : {Step::WhileWriting, Step::BeforeCheck}) {
        SCOPED_TRACE(static_cast<int>(step));
        Reset();
        Open(Line("A"));
        HoldAt(step);
        Watch({}, true);
        doc->Store(Item("MINE"), false, Tell());
        ASSERT_TRUE(StallUntil([&] { return told.has_value(); }));
        EXPECT_FALSE(told->written);
        EXPECT_EQ(told->error.value_or(""), NotAnsweringText());
        // The change stays in the rows; nothing else changes until the disk answers.
        EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "MINE"}));
        EXPECT_TRUE(doc->HasUnwrittenChanges());
        // The job still holds the disk: a next change may be given, and waits for it.
        EXPECT_EQ(doc->CurrentState(), RegisterDocument::State::GivenUp);
        EXPECT_TRUE(doc->MayChange());
        EXPECT_FALSE(doc->MustWait());
        ExpectNeverLandsAndIsKept();
    }
}

// Held after its commit (the rename itself does not come back), a store is
// not told "nothing was written": the owner hears that the disk does not
// answer, and the real outcome when it does. The change lands once.
TEST_F(FileWorkTest, AStorePastItsCommitIsWaitedForAndToldAsItEnds) {
    Open(Line("A"));
    HoldAt(Step::BeforeRename);
    Watch({}, true);
    doc->Store(Item("MINE"), false, Tell());
    ASSERT_TRUE(StallUntil([&] { return notAnswering == 1; }));
    // However long it then takes, it is not told before it ends.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(kStall);
        doc->Deliver();
    }
    EXPECT_FALSE(told.has_value()) << "told before the disk answered";
    EXPECT_EQ(doc->CurrentState(), RegisterDocument::State::NotAnswering);
    EXPECT_TRUE(doc->HasUnwrittenChanges());  // closing would ask first

    gate->release = true;
    ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
    EXPECT_TRUE(told->written);
    EXPECT_FALSE(told->error.has_value());
    EXPECT_EQ(notAnswering, 1);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));
    EXPECT_FALSE(doc->HasUnwrittenChanges());
    EXPECT_TRUE(doc->MayChange());
    EXPECT_FALSE(doc->ReloadIfChanged());
    doc->duringReplace = nullptr;
    doc->duringStep = nullptr;
    doc->Store(Item("NEXT"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("NEXT"));
}

// A step of the write that the system takes long over (the buffer's flush, the
// sync to disk, the rename: a slow share) is no stall while the share answers
// the lock's mark: the store goes on however long the step takes, and lands.
// Where the mark stands still too, nothing answers: a store held before its
// commit is given up and never lands; one held at its rename is told as not
// answering and lands when the disk answers.
TEST_F(FileWorkTest, AStepTheSystemTakesLongOverIsNoStallWhileTheShareAnswers) {
    for (const WriteStep step : {WriteStep::Piece, WriteStep::Sync, WriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        Reset();
        Open(Line("A"));
        Watch(step, false);
        doc->Store(Item("MINE"), false, Tell());
        ASSERT_TRUE(WaitFor([&] { return gate->held.load(); }));
        PassWhileMoving(gate->marks, 2);
        EXPECT_FALSE(told.has_value()) << "given up while the share answered";
        EXPECT_EQ(notAnswering, 0);
        EXPECT_EQ(doc->CurrentState(), RegisterDocument::State::Storing);
        gate->release = true;
        ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
        EXPECT_TRUE(told->written) << told->error.value_or("");
        EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));
    }
    for (const WriteStep step : {WriteStep::Piece, WriteStep::Sync, WriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step) + 100);
        Reset();
        Open(Line("A"));
        Watch(step, true);
        doc->Store(Item("MINE"), false, Tell());
        if (step != WriteStep::Rename) {
            ASSERT_TRUE(StallUntil([&] { return told.has_value(); }));
            EXPECT_EQ(told->error.value_or(""), NotAnsweringText());
            EXPECT_EQ(doc->CurrentState(), RegisterDocument::State::GivenUp);
            ExpectNeverLandsAndIsKept();
            continue;
        }
        ASSERT_TRUE(StallUntil([&] { return notAnswering == 1; }));
        EXPECT_FALSE(told.has_value());
        gate->release = true;
        ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
        EXPECT_TRUE(told->written) << told->error.value_or("");
        EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));
    }
}

// A delete that lands after the disk was slow to answer is not made again:
// of two identical lines, one goes and the other stays.
TEST_F(FileWorkTest, ADeleteThatLandsLateKeepsTheIdenticalDuplicate) {
    Open(Line("A") + Line("X") + Line("X"));
    HoldAt(Step::BeforeRename);
    Watch({}, true);
    doc->Delete(doc->Select({1}), Tell());
    ASSERT_TRUE(StallUntil([&] { return notAnswering == 1; }));
    gate->release = true;
    ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
    EXPECT_TRUE(told->written);
    EXPECT_EQ(told->removed, 1u);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("X"));
    // Another program's change makes the register be read again: the other X stays.
    doc->duringReplace = nullptr;
    doc->duringStep = nullptr;
    std::ofstream(test::PathOf(path), std::ios::binary | std::ios::app) << Line("B");
    EXPECT_TRUE(doc->ReloadIfChanged());
    doc->Store(Item("C"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("X") + Line("B") + Line("C"));
}

// Waiting for another writer's lock whose holder works is no stall, however
// much longer than the stall limit it takes: the store is told as waiting,
// lands once the holder lets go, and keeps no lock after.
TEST_F(FileWorkTest, AStoreWaitingForAWorkingHolderIsNeverGivenUpAndLandsAfterIt) {
    Open(Line("A"));
    auto other = std::make_unique<WriterLock>(path, 0);
    ASSERT_TRUE(other->Held());
    // The clock passes the stall limit faster than the other's mark (one a
    // second of real time) moves: its lock is not to go stale by it here.
    doc->SetLockStaleAfter(std::chrono::hours(1));
    doc->Store(Item("MINE"), false, Tell());
    PassWhileMoving(gate->looks, 4);
    EXPECT_FALSE(told.has_value()) << told->error.value_or("");
    EXPECT_EQ(doc->CurrentState(), RegisterDocument::State::WaitingForLock);
    other.reset();  // the other writer lets go
    ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
    EXPECT_TRUE(told->written) << told->error.value_or("");
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));
    WriterLock next(path, 0);
    EXPECT_TRUE(next.Held()) << "the store kept the lock";
}

// Runs go on a thread of its own, then lets the held work go: true when go
// ended while the work was still held (a wait for it would last for ever: the
// limit is a safeguard, not a measure).
bool EndsWhileHeld(std::function<void()> go, const std::function<void()>& letGo) {
    auto done = std::async(std::launch::async, std::move(go));
    const bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    letGo();
    return ended;
}

// The document goes while its write hangs: nothing it owned is used after,
// and the write, given up, ends by itself without writing.
TEST_F(FileWorkTest, TheDocumentMayGoWhileAGivenUpWriteStillHangs) {
    Open(Line("A"));
    HoldAt(Step::WhileWriting);
    Watch({}, true);
    doc->Store(Item("MINE"), false, Tell());
    ASSERT_TRUE(StallUntil([&] { return told.has_value(); }));
    EXPECT_TRUE(EndsWhileHeld([&] { doc.reset(); }, [&] { gate->release = true; }))
        << "the document waited for its worker";
    EXPECT_TRUE(WaitFor([&] { return Names() == std::vector<std::string>{"REGLIST.CSV"}; }));
    EXPECT_EQ(ReadBytes(path), Line("A"));
}

// A store past its commit is not given up by a document that goes either:
// the file is replaced whole, the temporary gone.
TEST_F(FileWorkTest, TheDocumentMayGoWhileAWritePastItsCommitHangs) {
    Open(Line("A"));
    HoldAt(Step::BeforeRename);
    doc->Store(Item("MINE"), false, Tell());
    ASSERT_TRUE(WaitFor([&] { return gate->held.load(); }));
    doc.reset();
    gate->release = true;
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(path) == Line("A") + Line("MINE"); }));
    EXPECT_TRUE(WaitFor([&] { return Names() == std::vector<std::string>{"REGLIST.CSV"}; }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"REGLIST.CSV"}));
}

// A reading held on a gate (a share that does not answer at start-up) does
// not hold up the document's going.
TEST_F(FileWorkTest, ADocumentWhoseReadingHangsGoesAtOnce) {
    WriteBytes(path, Line("A"));
    std::promise<void> reading;
    std::atomic<bool> reached{false};
    doc->TakeEarlyRead(RegisterDocument::StartReading(path, [&reached, held = reading.get_future().share()] {
        reached = true;
        held.wait();
    }));
    ASSERT_TRUE(WaitFor([&] { return reached.load(); }));
    EXPECT_FALSE(doc->EarlyReadDone());
    EXPECT_TRUE(EndsWhileHeld([&] { doc.reset(); }, [&] { reading.set_value(); }));
}

// A program without a window that waits for the register (a desk of the share
// tests) is told when the reading moves no byte for the stall limit.
TEST_F(FileWorkTest, AReadingThatMovesNothingIsToldAsNotAnswering) {
    WriteBytes(path, Line("A"));
    std::promise<void> reading;
    doc->TakeEarlyRead(RegisterDocument::StartReading(path, [held = reading.get_future().share()] { held.wait(); }));
    // Each look of the waiting Load is a second later: time passes only while it waits.
    doc->SetClock(clock.Reader(std::chrono::seconds(1)));
    const auto before = clock.Now();
    try {
        doc->Load(path);
        ADD_FAILURE() << "loaded";
    } catch (const RegisterError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + DisplayPath(path) +
                                                 ".\nThe disk or the shared folder that holds it does not "
                                                 "answer; nothing was read.");
    }
    // Given up at the stall limit, not before.
    EXPECT_GE(clock.Now() - before, kStall);
    EXPECT_LE(clock.Now() - before, kStall + std::chrono::seconds(2));
    reading.set_value();
    // The disk answers again: the next reading goes through.
    doc->SetClock(clock.Reader());
    doc->Load(path);
    doc->Fill();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A"}));
}

// Outcomes come in the order the work was asked for: a look posted before a
// store cannot put rows older than the store's over the list.
TEST_F(FileWorkTest, ALookUnderWayWhenAStoreBeginsDoesNotUndoIt) {
    Open(Line("A"));
    std::ofstream(test::PathOf(path), std::ios::binary | std::ios::app) << Line("B");
    doc->LookForChanges();
    doc->Store(Item("MINE"), false, Tell());
    ASSERT_TRUE(DeliverUntil([&] { return told.has_value() && !doc->Working(); }));
    EXPECT_TRUE(told->written);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "B", "MINE"}));
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("B") + Line("MINE"));
}

using State = RegisterDocument::State;

// After a store that was given up, its job still holds the disk: the next
// store is taken, says at once that it waits for the earlier write (and is
// not given up for that write's stall), and lands once that write ends; Esc
// (StopWaiting) ends it at once, its change kept in the rows for the next store.
TEST_F(FileWorkTest, AStoreAfterOneGivenUpWaitsForItAndLandsOrIsStopped) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "lands");
        Reset();
        Open(Line("A"));
        HoldAt(Step::WhileWriting);
        Watch({}, true);
        std::vector<std::string> waiting;
        doc->onWaitingForLock = [&](const std::string& message) { waiting.push_back(message); };
        doc->Store(Item("MINE"), false, Tell());
        ASSERT_TRUE(StallUntil([&] { return told.has_value(); }));
        EXPECT_EQ(doc->CurrentState(), State::GivenUp);
        told.reset();
        doc->Store(Item("NEXT"), false, Tell());
        EXPECT_EQ(doc->CurrentState(), State::WaitingForEarlierWrite);
        EXPECT_TRUE(doc->MustWait());
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_NE(waiting[0].find("Waiting for an earlier write to " + DisplayPath(path)), std::string::npos)
            << waiting[0];
        EXPECT_EQ(doc->WhyNoChange(), waiting[0]);
        for (int i = 0; i < 3; ++i) {
            clock.Advance(2 * kStall);
            doc->Deliver();
        }
        EXPECT_FALSE(told.has_value()) << "given up while it waited its turn";
        if (stop) {
            doc->StopWaiting();
            ASSERT_TRUE(told.has_value());
            EXPECT_TRUE(told->stoppedWaiting);
            EXPECT_FALSE(told->written);
            EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "MINE", "NEXT"}));
            EXPECT_EQ(doc->CurrentState(), State::GivenUp);
            gate->release = true;
            ASSERT_TRUE(DeliverUntil([&] { return doc->CurrentState() == State::Ready; }));
            EXPECT_EQ(ReadBytes(path), Line("A"));  // the stopped one never ran
            doc->duringReplace = nullptr;
            doc->duringStep = nullptr;
            doc->Store(Item("LAST"), false);
            EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("NEXT") + Line("LAST"));
        } else {
            gate->release = true;
            ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
            EXPECT_TRUE(told->written) << told->error.value_or("");
            EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("NEXT"));
        }
        EXPECT_EQ(toldCount, 2);
        EXPECT_FALSE(doc->HasUnwrittenChanges());
        EXPECT_EQ(waiting.back(), "");
    }
}

// A printout's reading runs on the worker and comes back through Deliver;
// one that waits behind a write held by a disk that does not answer is told
// as not answering by the stores' stall rule, and its late text is dropped.
TEST_F(FileWorkTest, APrintoutsReadingComesBackOrIsToldAsNotAnswering) {
    Open(Line("A") + Line("B"));
    std::optional<size_t> lines;
    std::optional<std::string> error;
    int calls = 0;
    const auto done = [&](std::optional<RegisterText> text, const std::string& why) {
        ++calls;
        if (text)
            lines = text->LineCount();
        else
            error = why;
    };
    doc->ReadText(done);
    EXPECT_TRUE(doc->ReadingText());
    ASSERT_TRUE(DeliverUntil([&] { return calls == 1; }));
    EXPECT_EQ(lines, 2u);
    EXPECT_FALSE(doc->ReadingText());

    HoldAt(Step::WhileWriting);
    Watch({}, true);
    doc->Store(Item("MINE"), false, Tell());
    ASSERT_TRUE(StallUntil([&] { return told.has_value(); }));
    doc->ReadText(done);
    ASSERT_TRUE(DeliverUntil([&] { return calls == 2; }, true));
    EXPECT_EQ(error.value_or(""), "Cannot open file " + DisplayPath(path) +
                                      ".\nThe disk or the shared folder that holds it does not answer; nothing "
                                      "was read.");
    gate->release = true;
    ASSERT_TRUE(DeliverUntil([&] { return !doc->Working(); }));
    EXPECT_EQ(calls, 2) << "the late text was told too";
}

// A reading tells its first rows and its end through Deliver, and a reading
// that stalls is told as ended once: Load then gives its error without waiting.
TEST_F(FileWorkTest, AReadingTellsItsFirstRowsAndItsEndOnce) {
    WriteBytes(path, Line("A") + Line("B"));
    std::promise<void> reading;
    int first = 0, ended = 0;
    doc->onFirstRows = [&] { ++first; };
    doc->onReadingEnded = [&] { ++ended; };
    doc->SetClock(clock.Reader());
    doc->TakeEarlyRead(RegisterDocument::StartReading(path, [held = reading.get_future().share()] { held.wait(); }));
    doc->StartLoading(path);  // the reading taken over is the one asked for
    ASSERT_TRUE(DeliverUntil([&] { return first == 1; }));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(doc->CurrentState(), State::Loading);
    EXPECT_TRUE(doc->MustWait());
    EXPECT_FALSE(doc->MayChange());
    ASSERT_TRUE(DeliverUntil([&] { return ended == 1; }, true));
    for (int i = 0; i < 3; ++i) {
        clock.Advance(kStall);
        doc->Deliver();
    }
    EXPECT_EQ(ended, 1);
    EXPECT_THROW(doc->Load(path), RegisterError);
    EXPECT_EQ(doc->CurrentState(), State::Ready);
    reading.set_value();

    doc->StartLoading(path);
    ASSERT_TRUE(DeliverUntil([&] { return ended == 2; }));
    doc->Load(path);
    doc->Fill();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace corv
