// The register document against other writers of the same file: changes made
// behind its back are read before its own change goes in, never written over.
#include "register/register_document.h"

#include <gtest/gtest.h>

#include <future>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "register/register_error.h"
#include "register_records.h"
#include "temp_dir.h"
#include "test_system.h"

using corv::FileIdentity;
using corv::IdentityOf;
using corv::RegisterDocument;
using corv::RegisterError;
using corv::RegistrationItem;
using corv::WriterLock;
using corv::test::ReadBytes;
using corv::test::TempDir;
using corv::test::WriteBytes;

namespace {

using corv::test::Item;
using corv::test::Line;

// The three ways another program changes the file: replaced by rename (what
// every writer of ours does), appended to in place, rewritten in place with
// the same size.
enum class Outside { Rename, Append, SameSizeInPlace };

void ChangeOutside(const std::string& path, Outside how, const std::string& newBytes) {
    switch (how) {
    case Outside::Rename: {
        WriteBytes(path + ".new", newBytes);
        std::filesystem::rename(corv::test::PathOf(path + ".new"), corv::test::PathOf(path));
        break;
    }
    case Outside::Append: {
        const std::string old = ReadBytes(path);
        ASSERT_EQ(newBytes.compare(0, old.size(), old), 0);
        std::ofstream(corv::test::PathOf(path), std::ios::binary | std::ios::app) << newBytes.substr(old.size());
        break;
    }
    case Outside::SameSizeInPlace: {
        ASSERT_EQ(ReadBytes(path).size(), newBytes.size());
        std::fstream(corv::test::PathOf(path), std::ios::binary | std::ios::in | std::ios::out) << newBytes;
        // A coarse clock may give the same time: make it another, as time passing would.
        corv::test::ShiftModifiedTime(path, 1);
        break;
    }
    }
}

class RegisterDocumentTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir / "reg.csv";
    RegisterDocument doc;
    int replacing = 0, replaced = 0;

    void Open(const std::string& bytes) {
        WriteBytes(path, bytes);
        doc.onRowsReplacing = [this] { ++replacing; };
        doc.onRowsReplaced = [this] { ++replaced; };
        doc.Load(path);
        doc.Fill();
    }
    std::vector<std::string> Ids() const { return corv::test::IdsOf(doc); }
};

TEST_F(RegisterDocumentTest, StoreAfterAnOutsideChangeKeepsBothSides) {
    for (Outside how : {Outside::Rename, Outside::Append}) {
        SCOPED_TRACE(static_cast<int>(how));
        Open(Line("A") + Line("B"));
        ChangeOutside(path, how, Line("A") + Line("B") + Line("OUT"));
        EXPECT_EQ(doc.Store(Item("MINE"), false), RegisterDocument::StoreOutcome::Stored);
        EXPECT_EQ(ReadBytes(path), Line("A") + Line("B") + Line("OUT") + Line("MINE"));
        EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "B", "OUT", "MINE"}));
        EXPECT_FALSE(doc.HasUnwrittenChanges());
    }
    // Rewritten in place, same size: the modification time tells.
    Open(Line("A") + Line("B"));
    ChangeOutside(path, Outside::SameSizeInPlace, Line("A") + Line("C"));
    doc.Store(Item("MINE"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("C") + Line("MINE"));
}

TEST_F(RegisterDocumentTest, TheOverwriteQuestionComesFromTheFreshRows) {
    Open(Line("A"));
    ChangeOutside(path, Outside::Rename, Line("A") + Line("NEW", "THEIRS"));
    // The rows this document had did not hold NEW; the file does now.
    EXPECT_EQ(doc.Store(Item("new", "MINE"), false), RegisterDocument::StoreOutcome::NeedsOverwriteQuestion);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("NEW", "THEIRS"));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "NEW"}));
    EXPECT_FALSE(doc.HasUnwrittenChanges());
    // Yes: the fresh row is overwritten in place.
    EXPECT_EQ(doc.Store(Item("new", "MINE"), true), RegisterDocument::StoreOutcome::Stored);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("new", "MINE"));
}

TEST_F(RegisterDocumentTest, AnOverwrittenRecordThatOthersRemovedIsAppended) {
    Open(Line("A") + Line("B") + Line("C"));
    ChangeOutside(path, Outside::Rename, Line("A") + Line("C"));
    doc.Store(Item("B", "NEW"), true);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("C") + Line("B", "NEW"));
}

TEST_F(RegisterDocumentTest, DeleteGoesByTheLinesOnceTheRowsWereReadAfresh) {
    Open(Line("A") + Line("B") + Line("C") + Line("D"));
    const auto chosen = doc.Select({1, 3});  // B and D
    // Meanwhile another writer puts a row on top and removes D.
    ChangeOutside(path, Outside::Rename, Line("TOP") + Line("A") + Line("B") + Line("C"));
    EXPECT_EQ(doc.Delete(chosen), 1u);
    EXPECT_EQ(ReadBytes(path), Line("TOP") + Line("A") + Line("C"));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"TOP", "A", "C"}));
}

TEST_F(RegisterDocumentTest, DeleteOfRecordsAllGoneWritesNothing) {
    Open(Line("A") + Line("B"));
    const auto chosen = doc.Select({1});
    ChangeOutside(path, Outside::Rename, Line("A") + Line("X"));
    const FileIdentity theirs = IdentityOf(path);
    EXPECT_EQ(doc.Delete(chosen), 0u);
    EXPECT_EQ(IdentityOf(path), theirs);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "X"}));
}

TEST_F(RegisterDocumentTest, DeleteKeepsTheChosenRowAmongEqualLinesWhileNothingChanged) {
    // Two equal lines with a row between: the chosen one goes, not the first.
    Open(Line("A") + Line("B") + Line("A"));
    doc.Delete(doc.Select({2}));
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("B"));
    // Once read afresh, equal lines go from the top, as many as were chosen.
    Open(Line("A") + Line("B") + Line("A") + Line("A"));
    const auto chosen = doc.Select({2, 3});
    ChangeOutside(path, Outside::Append, Line("A") + Line("B") + Line("A") + Line("A") + Line("C"));
    EXPECT_EQ(doc.Delete(chosen), 2u);
    EXPECT_EQ(ReadBytes(path), Line("B") + Line("A") + Line("C"));
}

TEST_F(RegisterDocumentTest, DeleteMatchesHandWrittenLinesByTheirWrittenForm) {
    Open("A 01/02/2026 K Standard \"\" \"\"\r\n" + Line("B"));
    const auto chosen = doc.Select({0});
    // Another copy of ours rewrote the file: the hand-written line is in written form now.
    ChangeOutside(path, Outside::Rename, Line("A") + Line("B") + Line("C"));
    EXPECT_EQ(doc.Delete(chosen), 1u);
    EXPECT_EQ(ReadBytes(path), Line("B") + Line("C"));
}

TEST_F(RegisterDocumentTest, AWriterThatSlipsInBeforeTheRenameIsReadAndTheWriteDoneAgain) {
    Open(Line("A"));
    int slipped = 0;
    doc.duringReplace = [&](RegisterDocument::ReplaceStep step) {
        if (step == RegisterDocument::ReplaceStep::BeforeCheck && slipped++ == 0)
            ChangeOutside(path, Outside::Rename, Line("A") + Line("LATE"));
    };
    doc.Store(Item("MINE"), false);
    EXPECT_EQ(slipped, 2);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("LATE") + Line("MINE"));
    EXPECT_FALSE(doc.HasUnwrittenChanges());
}

#ifndef _WIN32  // Windows cannot replace a file held open; see the test of an appender holding it
TEST_F(RegisterDocumentTest, AnAppendIntoTheFileBeingReplacedIsWrittenAgain) {
    // An appender without the lock opened the file before the rename and writes
    // after the last comparison: its record lands in the replaced file.
    Open(Line("A"));
    int appended = 0;
    doc.duringReplace = [&](RegisterDocument::ReplaceStep step) {
        if (step == RegisterDocument::ReplaceStep::BeforeRename && appended++ == 0)
            std::ofstream(path, std::ios::binary | std::ios::app) << Line("LATE");
    };
    doc.Store(Item("MINE"), false);
    EXPECT_EQ(appended, 2);
    // It goes after the rows written, as a record appended before the rename does.
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("LATE"));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "MINE", "LATE"}));
    EXPECT_FALSE(doc.HasUnwrittenChanges());
}
#endif

TEST_F(RegisterDocumentTest, RecordsAppendedWhileTheFileIsWrittenGoInWithoutStartingOver) {
    // An appender without the lock that adds a record during every write: a
    // whole write again each time would never finish.
    Open(Line("A") + Line("B"));
    int appended = 0;
    doc.duringReplace = [&](RegisterDocument::ReplaceStep step) {
        if (step == RegisterDocument::ReplaceStep::BeforeCheck) {
            std::ofstream(path, std::ios::binary | std::ios::app) << Line("APP" + std::to_string(++appended));
            std::ofstream(path, std::ios::binary | std::ios::app) << "\"LF\",\"\",\"K\",\"\",\"\",\"\"\n";
        }
    };
    doc.Store(Item("MINE"), false);
    EXPECT_EQ(appended, 1);
    // Its records follow this write's rows, as it wrote them.
    EXPECT_EQ(ReadBytes(path),
              Line("A") + Line("B") + Line("MINE") + Line("APP1") + "\"LF\",\"\",\"K\",\"\",\"\",\"\"\n");
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "B", "MINE", "APP1", "LF"}));
    EXPECT_FALSE(doc.ReloadIfChanged());  // the rows are the file's
    doc.duringReplace = nullptr;
    doc.Delete(doc.Select({0}));
    EXPECT_EQ(ReadBytes(path), Line("B") + Line("MINE") + Line("APP1") + "\"LF\",\"\",\"K\",\"\",\"\",\"\"\r\n");

    // A half-written record at the end is no record yet: the write starts over.
    Open(Line("A"));
    int round = 0;
    doc.duringReplace = [&](RegisterDocument::ReplaceStep step) {
        if (step == RegisterDocument::ReplaceStep::BeforeCheck && round++ == 0)
            std::ofstream(path, std::ios::binary | std::ios::app) << "\"HALF\",\"";
    };
    doc.Store(Item("MINE"), false);
    EXPECT_EQ(round, 2);
    EXPECT_EQ(ReadBytes(path), Line("A") + "\"HALF\",\"\",\"\",\"\",\"\",\"\"\r\n" + Line("MINE"));
}

TEST_F(RegisterDocumentTest, AFileThatNeverHoldsStillGivesUpAndKeepsTheChange) {
    Open(Line("A"));
    int n = 0;
    doc.duringReplace = [&](RegisterDocument::ReplaceStep step) {
        if (step == RegisterDocument::ReplaceStep::BeforeCheck) {
            ++n;
            ChangeOutside(path, Outside::Rename, ReadBytes(path) + Line("X" + std::to_string(n)));
        }
    };
    try {
        doc.Store(Item("MINE"), false);
        FAIL() << "a file that keeps changing cannot be written";
    } catch (const RegisterError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path +
                                             ".\nThe file kept changing while it was written (another program writes "
                                             "it); the change was not written.");
    }
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(doc.HasUnwrittenChanges());
    EXPECT_EQ(Ids().back(), "MINE");
    // The file is theirs, whole, with no temporary of ours beside it.
    EXPECT_EQ(ReadBytes(path).find("MINE"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename(), "reg.csv");
    // The next write that goes through holds it.
    doc.duringReplace = nullptr;
    doc.Store(Item("NEXT"), false);
    EXPECT_NE(ReadBytes(path).find(Line("MINE") + Line("NEXT")), std::string::npos);
    EXPECT_FALSE(doc.HasUnwrittenChanges());
}

TEST_F(RegisterDocumentTest, AChangeThatCouldNotBeWrittenIsMadeAgainOnEveryFreshReading) {
    const std::string folder = dir / "gone";
    std::filesystem::create_directories(folder);
    path = folder + "/reg.csv";
    Open(Line("A"));
    std::filesystem::remove_all(folder);
    EXPECT_THROW(doc.Store(Item("MINE"), false), RegisterError);
    EXPECT_TRUE(doc.HasUnwrittenChanges());
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "MINE"}));
    // Another writer brings the file back: the rows are the file's plus the change.
    std::filesystem::create_directories(folder);
    WriteBytes(path, Line("A") + Line("THEIRS"));
    EXPECT_TRUE(doc.ReloadIfChanged());
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "THEIRS", "MINE"}));
    EXPECT_TRUE(doc.HasUnwrittenChanges());
    doc.Delete(doc.Select({0}));
    EXPECT_EQ(ReadBytes(path), Line("THEIRS") + Line("MINE"));
    EXPECT_FALSE(doc.HasUnwrittenChanges());
}

TEST_F(RegisterDocumentTest, ReloadFollowsOutsideChangesOnly) {
    Open(Line("A"));
    EXPECT_FALSE(doc.ReloadIfChanged());  // nothing changed
    doc.Store(Item("B"), false);
    EXPECT_FALSE(doc.ReloadIfChanged());  // its own write is no change
    EXPECT_EQ(replaced, 0);
    ChangeOutside(path, Outside::Append, Line("A") + Line("B") + Line("C"));
    const uint64_t generation = doc.Generation();
    EXPECT_TRUE(doc.ReloadIfChanged());
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(replacing, 1);
    EXPECT_EQ(replaced, 1);
    EXPECT_GT(doc.Generation(), generation);
    EXPECT_FALSE(doc.ReloadIfChanged());
    // A register that disappears leaves the rows as they are, and no register
    // is made anew where it was (a share taken away leaves its empty folder):
    // the change stays in the rows, unwritten.
    std::filesystem::remove(path);
    EXPECT_FALSE(doc.ReloadIfChanged());
    EXPECT_EQ(Ids().size(), 3u);
    try {
        doc.Store(Item("D"), false);
        ADD_FAILURE() << "stored";
    } catch (const RegisterError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + path +
                                                 ".\nThe register file or the shared folder that holds it cannot be "
                                                 "found; nothing was written.");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(doc.HasUnwrittenChanges());
    // Pointed at that path anew (the Options dialog), the next change writes every row.
    doc.Retarget(path);
    doc.Store(Item("E"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("B") + Line("C") + Line("D") + Line("E"));
}

#ifndef _WIN32
// (Windows reads the register into memory: nothing can be cut from under its rows.)
// Another program rewriting the file in place first cuts it short: the rows,
// which lie on the file's own bytes, must not stop the program, and what they
// then read is never written back.
class CutShortTest : public RegisterDocumentTest {
protected:
    std::string Many() const {
        std::string bytes;
        for (int i = 0; i < 300; ++i) bytes += Line("A" + std::to_string(1000 + i));
        return bytes;
    }
    void CutShortInPlace(const std::string& shorter) {
        std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) << shorter;
    }
};

TEST_F(CutShortTest, RowsPastTheNewEndAreReadAgainAndNeverWrittenAsZeros) {
    Open(Many());
    CutShortInPlace(Line("X") + Line("Y"));
    EXPECT_NE(doc.Model().Field(250, 0), "A1250");  // its bytes are gone; looking does not stop the program
    EXPECT_TRUE(doc.Model().BytesLost());
    doc.Store(Item("Z"), false);
    EXPECT_EQ(ReadBytes(path), Line("X") + Line("Y") + Line("Z"));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_FALSE(doc.Model().BytesLost());
}

// Bytes lost under the rows while the file looks as it did (the same bytes
// and times again, as after a disk error the file itself never had): whoever
// notices first reads the file again.
TEST_F(CutShortTest, LostBytesAreReadAgainWhileTheFileLooksTheSame) {
    enum class Notice { Look, Store, DuringTheWrite };
    for (const Notice notice : {Notice::Look, Notice::Store, Notice::DuringTheWrite}) {
        SCOPED_TRACE(static_cast<int>(notice));
        Open(Many());
        const FileIdentity before = IdentityOf(path);
        struct stat st {};
        ::stat(path.c_str(), &st);
        auto loseAndRestore = [&] {
            CutShortInPlace("");
            (void)doc.Model().Field(250, 0);
            ASSERT_TRUE(doc.Model().BytesLost());
            CutShortInPlace(Many());
            const timespec times[2] = {st.st_atim, st.st_mtim};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            ASSERT_EQ(IdentityOf(path), before);
        };
        switch (notice) {
        case Notice::Look:
            loseAndRestore();
            EXPECT_TRUE(doc.ReloadIfChanged());
            EXPECT_EQ(doc.Model().Field(250, 0), "A1250");
            EXPECT_EQ(Ids().size(), 300u);
            break;
        case Notice::Store:
            loseAndRestore();
            doc.Store(Item("Z"), false);
            EXPECT_EQ(ReadBytes(path), Many() + Line("Z"));
            break;
        case Notice::DuringTheWrite:  // the rows after the first go out as zeros
            doc.duringReplace = [&, done = false](RegisterDocument::ReplaceStep step) mutable {
                if (step == RegisterDocument::ReplaceStep::WhileWriting && !std::exchange(done, true)) loseAndRestore();
            };
            doc.Store(Item("Z"), false);
            EXPECT_EQ(ReadBytes(path), Many() + Line("Z"));
            doc.duringReplace = nullptr;
            break;
        }
        EXPECT_FALSE(doc.Model().BytesLost());
    }
}

TEST_F(CutShortTest, ACutShortRegisterThatIsThenRemovedIsNotWrittenOver) {
    Open(Many());
    CutShortInPlace("");
    (void)doc.Model().Field(250, 0);
    std::filesystem::remove(path);
    try {
        doc.Store(Item("Z"), false);
        ADD_FAILURE() << "stored";
    } catch (const RegisterError& error) {
        EXPECT_EQ(std::string(error.what()).substr(0, path.size() + 19), "Cannot create file " + path);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}
#endif

TEST_F(RegisterDocumentTest, AWriterHoldingTheLockIsWaitedForAndItsChangeKept) {
    Open(Line("A"));
    auto holder = std::make_unique<WriterLock>(path, 0);
    ASSERT_TRUE(holder->Held());
    // The holder writes, then lets go, while the document waits for the lock.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ChangeOutside(path, Outside::Rename, Line("A") + Line("LOCKED"));
        holder.reset();
    });
    doc.Store(Item("MINE"), false);
    other.join();
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("LOCKED") + Line("MINE"));
}

TEST_F(RegisterDocumentTest, AnEarlyReadGivesWhatAPlainLoadGives) {
    WriteBytes(path, Line("A") + "\r\n" + Line("B"));
    doc.StartLoading(path);
    doc.Load(path);
    doc.Fill();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(doc.ReloadIfChanged());  // its identity is the file's
    // The register settled on is another one: the early read is dropped.
    const std::string other = dir / "other.csv";
    WriteBytes(other, Line("C"));
    RegisterDocument second;
    second.StartLoading(path);
    second.Load(other);
    second.Fill();
    EXPECT_EQ(second.Model().Size(), 1u);
    EXPECT_EQ(second.Path(), other);
}

// The window shows how far a reading is: held before it reads, none of it;
// done, all but the handing over; a reading of the same path already under way
// is the one taken, whatever else was started.
TEST_F(RegisterDocumentTest, AReadingTellsHowFarItIsAndOneUnderWayForThePathGoesOn) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += Line("ID" + std::to_string(i));
    WriteBytes(path, bytes);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    doc.TakeEarlyRead(RegisterDocument::StartReading(path, [gate] { gate.wait(); }));
    doc.StartLoading(path);  // the same path: the held reading goes on
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(doc.EarlyReadDone());
    EXPECT_EQ(doc.ReadPercent(), 0);
    release.set_value();
    for (int i = 0; i < 500 && !doc.EarlyReadDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(doc.EarlyReadDone());
    EXPECT_EQ(doc.ReadPercent(), 99);
    doc.Load(path);
    doc.Fill();
    EXPECT_EQ(doc.Model().Size(), 20000u);
    // A reading of another path is let go without waiting for it.
    std::promise<void> never;
    doc.TakeEarlyRead(RegisterDocument::StartReading(
        path, [held = never.get_future().share()] { held.wait_for(std::chrono::seconds(2)); }));
    const auto before = std::chrono::steady_clock::now();
    doc.StartLoading(dir / "other.csv");
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST_F(RegisterDocumentTest, AnEarlyReadThatFailsReportsWhenTheRegisterIsLoaded) {
    // A file that exists but cannot be read: reading it fails.
    const std::string fifo = dir / "fifo.csv";
    corv::test::UnreadableFile unreadable(fifo);
    ASSERT_TRUE(unreadable.Made());
    doc.StartLoading(fifo);
    try {
        doc.Load(fifo);
        FAIL() << "an unreadable file is no register";
    } catch (const RegisterError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + fifo);
    }
    // Another register was settled on: the early failure is not its business.
    const std::string good = dir / "good.csv";
    WriteBytes(good, Line("A"));
    doc.StartLoading(fifo);
    doc.Load(good);
    doc.Fill();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A"}));
}

// A start-up reading given a fallback: a path that names no register gives way
// to it, and Load makes it the document's path; a register that is there, or a
// folder that cannot be reached, keeps the path asked for.
TEST_F(RegisterDocumentTest, APathThatNamesNoRegisterGivesWayToTheFallback) {
    const std::string fallback = dir / "default.csv";
    WriteBytes(fallback, Line("DEFAULT"));
    WriteBytes(dir / "mine.csv", Line("MINE"));
    std::filesystem::create_directories(dir / "empty");
    struct Case {
        std::string path;
        std::string read;  // the document's path once loaded
        std::string error;
    };
    std::vector<Case> cases = {
        {dir / "mine.csv", dir / "mine.csv", ""},
        {dir / "empty/gone.csv", fallback, ""},
        {dir / "no-such-folder/gone.csv", fallback, ""},
        {"", fallback, ""},
    };
#ifndef _WIN32
    // A folder that cannot be looked up (here a link to itself) is no missing register.
    std::filesystem::create_symlink(dir / "loop", dir / "loop");
    cases.push_back({dir / "loop/reg.csv", dir / "loop/reg.csv",
                     "Cannot open file " + dir / "loop/reg.csv" + ".\nThe shared folder that holds it cannot be reached."});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RegisterDocument loaded;
        loaded.TakeEarlyRead(RegisterDocument::StartReading(c.path, {}, fallback));
        try {
            loaded.Load(c.path);
            EXPECT_EQ(c.error, "");
            loaded.Fill();
            EXPECT_EQ(corv::test::IdsOf(loaded), (std::vector<std::string>{c.read == fallback ? "DEFAULT" : "MINE"}));
        } catch (const RegisterError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        EXPECT_EQ(loaded.Path(), c.read);
        // Without a fallback the path asked for is read, whatever is there.
        RegisterDocument plain;
        plain.StartLoading(c.path);
        try {
            plain.Load(c.path);
        } catch (const RegisterError&) {
        }
        EXPECT_EQ(plain.Path(), c.path);
    }
}

TEST(FileIdentityTest, TellsEveryKindOfChange) {
    TempDir dir;
    const std::string path = dir / "f";
    EXPECT_FALSE(IdentityOf(path).exists);
    WriteBytes(path, "abc");
    const FileIdentity first = IdentityOf(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 3u);
    EXPECT_EQ(IdentityOf(path), first);
    ChangeOutside(path, Outside::SameSizeInPlace, "abd");
    EXPECT_NE(IdentityOf(path), first);
    ChangeOutside(path, Outside::Append, "abdx");
    EXPECT_EQ(IdentityOf(path).size, 4u);
    const FileIdentity before = IdentityOf(path);
    ChangeOutside(path, Outside::Rename, "abdx");
    EXPECT_NE(IdentityOf(path).inode, before.inode);
    std::filesystem::create_directory(dir / "d");
    EXPECT_FALSE(IdentityOf(dir / "d").exists);  // only a regular file is a register
}

}  // namespace
