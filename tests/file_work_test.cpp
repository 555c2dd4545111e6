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
using Clock = std::chrono::steady_clock;

class FileWorkTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir / "REGLIST.CSV";
    std::unique_ptr<RegisterDocument> doc = std::make_unique<RegisterDocument>();
    // Shared with the write that waits on them: it may outlive the document and the test.
    struct Gate {
        std::atomic<bool> held{false}, release{false};
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::atomic<bool>& held = gate->held;
    std::atomic<bool>& release = gate->release;
    std::optional<RegisterDocument::ChangeOutcome> told;
    int toldCount = 0, notAnswering = 0;

    ~FileWorkTest() override { release = true; }

    void Open(const std::string& bytes) {
        WriteBytes(path, bytes);
        doc->Load(path);
        doc->Fill();
        doc->onNotAnswering = [this](const std::string&) { ++notAnswering; };
    }
    // The write stops at step until the test lets it go: a disk that does not answer there.
    void HoldAt(Step where) {
        doc->duringReplace = [gate = gate, where](Step step) {
            if (step != where) return;
            gate->held = true;
            while (!gate->release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
    }
    RegisterDocument::ChangeDone Tell() {
        return [this](const RegisterDocument::ChangeOutcome& outcome) {
            told = outcome;
            ++toldCount;
        };
    }
    // The owner's side: outcomes taken as they come, as a window's loop would.
    bool DeliverUntil(const std::function<bool()>& condition, int ms = 10000) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (Clock::now() > end) return false;
            doc->Deliver();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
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
};

// Held before its commit (while it writes, or in the last comparison before
// the rename), a store is given up: told so at once, never renamed later, its
// lock let go when it ends, and the change kept for the next store, made once.
TEST_F(FileWorkTest, AStoreGivenUpBeforeItsCommitIsToldNotWrittenAndNeverLands) {
    for (const Step step : {Step::WhileWriting, Step::BeforeCheck}) {
        SCOPED_TRACE(static_cast<int>(step));
        doc = std::make_unique<RegisterDocument>();
        told.reset();
        toldCount = 0;
        held = false;
        release = false;
        Open(Line("A"));
        HoldAt(step);
        doc->SetDeadline(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        doc->Store(Item("MINE"), false, Tell());
        ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_FALSE(told->written);
        EXPECT_EQ(told->error.value_or(""), NotAnsweringText());
        // The change stays in the rows; nothing else changes until the disk answers.
        EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "MINE"}));
        EXPECT_TRUE(doc->HasUnwrittenChanges());
        EXPECT_EQ(doc->CurrentState(), RegisterDocument::State::NotAnswering);
        EXPECT_THROW(doc->Store(Item("OTHER"), false), RegisterError);

        release = true;
        ASSERT_TRUE(DeliverUntil([&] { return doc->MayChange(); }));
        EXPECT_EQ(toldCount, 1);  // told once: the job's own end is not told again
        EXPECT_EQ(ReadBytes(path), Line("A"));
        EXPECT_EQ(Names(), (std::vector<std::string>{"REGLIST.CSV"}));  // no temporary, no lock
        doc->duringReplace = nullptr;
        doc->Store(Item("NEXT"), false);
        EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("NEXT"));
        EXPECT_FALSE(doc->HasUnwrittenChanges());
    }
}

// Held after its commit (the rename itself does not come back), a store is
// not told "nothing was written": the owner hears that the disk does not
// answer, and the real outcome when it does. The change lands once.
TEST_F(FileWorkTest, AStorePastItsCommitIsWaitedForAndToldAsItEnds) {
    Open(Line("A"));
    HoldAt(Step::BeforeRename);
    doc->SetDeadline(std::chrono::milliseconds(300));
    doc->Store(Item("MINE"), false, Tell());
    ASSERT_TRUE(DeliverUntil([&] { return notAnswering == 1; }));
    DeliverUntil([&] { return told.has_value(); }, 500);
    EXPECT_FALSE(told.has_value()) << "told before the disk answered";
    EXPECT_EQ(doc->CurrentState(), RegisterDocument::State::NotAnswering);
    EXPECT_TRUE(doc->HasUnwrittenChanges());  // closing would ask first

    release = true;
    ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
    EXPECT_TRUE(told->written);
    EXPECT_FALSE(told->error.has_value());
    EXPECT_EQ(notAnswering, 1);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));
    EXPECT_FALSE(doc->HasUnwrittenChanges());
    EXPECT_TRUE(doc->MayChange());
    EXPECT_FALSE(doc->ReloadIfChanged());
    doc->duringReplace = nullptr;
    doc->Store(Item("NEXT"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("NEXT"));
}

// A delete that lands after the disk was slow to answer is not made again:
// of two identical lines, one goes and the other stays.
TEST_F(FileWorkTest, ADeleteThatLandsLateKeepsTheIdenticalDuplicate) {
    Open(Line("A") + Line("X") + Line("X"));
    HoldAt(Step::BeforeRename);
    doc->SetDeadline(std::chrono::milliseconds(300));
    doc->Delete(doc->Select({1}), Tell());
    ASSERT_TRUE(DeliverUntil([&] { return notAnswering == 1; }));
    release = true;
    ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
    EXPECT_TRUE(told->written);
    EXPECT_EQ(told->removed, 1u);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("X"));
    // Another program's change makes the register be read again: the other X stays.
    doc->duringReplace = nullptr;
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
    doc->SetDeadline(std::chrono::milliseconds(300));
    doc->Store(Item("MINE"), false, Tell());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DeliverUntil([&] { return told.has_value(); }, 1500));
    EXPECT_EQ(doc->CurrentState(), RegisterDocument::State::WaitingForLock);
    other.reset();  // the other writer lets go
    ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_TRUE(told->written) << told->error.value_or("");
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));
    WriterLock next(path, 0);
    EXPECT_TRUE(next.Held()) << "the store kept the lock";
}

// The document goes while its write hangs: nothing it owned is used after,
// and the write, given up, ends by itself without writing.
TEST_F(FileWorkTest, TheDocumentMayGoWhileAGivenUpWriteStillHangs) {
    Open(Line("A"));
    HoldAt(Step::WhileWriting);
    doc->SetDeadline(std::chrono::milliseconds(200));
    doc->Store(Item("MINE"), false, Tell());
    ASSERT_TRUE(DeliverUntil([&] { return told.has_value(); }));
    const auto start = Clock::now();
    doc.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "the document waited for its worker";
    release = true;
    for (int i = 0; i < 500 && Names() != std::vector<std::string>{"REGLIST.CSV"}; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Names(), (std::vector<std::string>{"REGLIST.CSV"}));
    EXPECT_EQ(ReadBytes(path), Line("A"));
}

// A store past its commit is not given up by a document that goes either:
// the file is replaced whole, the temporary gone.
TEST_F(FileWorkTest, TheDocumentMayGoWhileAWritePastItsCommitHangs) {
    Open(Line("A"));
    HoldAt(Step::BeforeRename);
    doc->Store(Item("MINE"), false, Tell());
    for (int i = 0; i < 500 && !held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(held);
    doc.reset();
    release = true;
    for (int i = 0; i < 500 && ReadBytes(path) != Line("A") + Line("MINE"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));
    for (int i = 0; i < 500 && Names() != std::vector<std::string>{"REGLIST.CSV"}; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Names(), (std::vector<std::string>{"REGLIST.CSV"}));
}

// A reading held on a gate (a share that does not answer at start-up) does
// not hold up the document's going.
TEST_F(FileWorkTest, ADocumentWhoseReadingHangsGoesAtOnce) {
    WriteBytes(path, Line("A"));
    std::promise<void> gate;
    doc->TakeEarlyRead(RegisterDocument::StartReading(path, [held = gate.get_future().share()] { held.wait(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(doc->EarlyReadDone());
    const auto start = Clock::now();
    doc.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
    gate.set_value();
}

// A program without a window that waits for the register (a desk of the share
// tests) is told when the reading moves no byte for the stall limit.
TEST_F(FileWorkTest, AReadingThatMovesNothingIsToldAsNotAnswering) {
    WriteBytes(path, Line("A"));
    std::promise<void> gate;
    doc->TakeEarlyRead(RegisterDocument::StartReading(path, [held = gate.get_future().share()] { held.wait(); }));
    doc->SetDeadline(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    try {
        doc->Load(path);
        ADD_FAILURE() << "loaded";
    } catch (const RegisterError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + DisplayPath(path) +
                                                 ".\nThe disk or the shared folder that holds it does not "
                                                 "answer; nothing was read.");
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    gate.set_value();
    // The disk answers again: the next reading goes through. (Under Windows a
    // reading first waits for a window that a test without one never shows.)
    doc->SetDeadline(std::chrono::seconds(15));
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

}  // namespace
}  // namespace corv
