// The register document beside programs that are not ours: one that appends
// into the file as it is being replaced, and one that writes the register by
// the writers' lock as the README tells other programs to take it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "register/clock.h"
#include "register/register_document.h"
#include "register_records.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

using test::Item;
using test::Line;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

class OtherWritersTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir / "reg.csv";
    RegisterDocument doc;

    void Open(const std::string& bytes) {
        WriteBytes(path, bytes);
        doc.Load(path);
        doc.Fill();
    }
    std::vector<std::string> Ids() const { return test::IdsOf(doc); }
    void DeliverUntil(const std::function<bool()>& done) { test::DeliverUntil(doc, done); }
    // The ids of the records in register bytes, top to bottom.
    static std::vector<std::string> IdsIn(const std::string& bytes) {
        std::vector<std::string> ids;
        for (size_t at = 0; at < bytes.size();) {
            const size_t end = bytes.find('\n', at);
            const std::string line = bytes.substr(at, end - at);
            if (line.size() > 1) ids.push_back(line.substr(1, line.find('"', 1) - 1));
            at = end == std::string::npos ? bytes.size() : end + 1;
        }
        return ids;
    }
    // Removes the temporaries of ours beside the register: the share lost them.
    void LoseTemporaries() {
        for (const auto& entry : std::filesystem::directory_iterator(test::PathOf(dir.Path()))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".reg.csv.", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
                std::filesystem::remove(entry.path());
        }
    }
};

#ifndef _WIN32  // Windows cannot replace a file held open: no record lands in the replaced file there
// An appender without the lock writes into the file being replaced during the
// rename; the write that would carry its record over fails, or the file keeps
// changing to the last attempt. The change is in the file all the same: told
// as written, with what is missing, and never made again on a later reading
// (a delete made again would remove an identical line, a store would be
// written twice).
TEST_F(OtherWritersTest, AChangeARenamePutInTheFileIsWrittenWhateverTheWritesAfterIt) {
    enum class After { TemporaryLost, KeepsChanging };
    struct Case {
        const char* name;
        bool store;  // else the delete of the first of two identical lines
        After after;
        int renames;
        std::string file;  // what the file holds afterwards
        std::string why;
    };
    const std::string start = Line("A") + Line("DUP") + Line("DUP") + Line("B");
    const std::string late = Line("LATE1") + Line("LATE2") + Line("LATE3") + Line("LATE4");
    const std::vector<Case> cases = {
        {"store, the next write's temporary lost", true, After::TemporaryLost, 2, start + Line("MINE"),
         "the file or its folder cannot be written"},
        {"delete, the next write's temporary lost", false, After::TemporaryLost, 2,
         Line("A") + Line("DUP") + Line("B"), "the file or its folder cannot be written"},
        {"store, appended into at every rename", true, After::KeepsChanging, 5, start + Line("MINE") + late,
         "the file kept changing (another program writes it)"},
        {"delete, appended into at every rename", false, After::KeepsChanging, 5,
         Line("A") + Line("DUP") + Line("B") + late, "the file kept changing (another program writes it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.duringReplace = nullptr;
        Open(start);
        int renames = 0;
        doc.duringReplace = [&](RegisterDocument::ReplaceStep step) {
            if (step != RegisterDocument::ReplaceStep::BeforeRename) return;
            ++renames;
            // An appender that opened the file before the rename writes after
            // the last comparison: its record lands in the file being replaced.
            if (renames == 1 || c.after == After::KeepsChanging)
                std::ofstream(test::PathOf(path), std::ios::binary | std::ios::app)
                    << Line("LATE" + std::to_string(renames));
            else
                LoseTemporaries();
        };
        std::optional<RegisterDocument::ChangeOutcome> outcome;
        const auto done = [&](const RegisterDocument::ChangeOutcome& o) { outcome = o; };
        if (c.store)
            doc.Store(Item("MINE"), false, done);
        else
            doc.Delete(doc.Select({1}), done);
        DeliverUntil([&] { return outcome.has_value(); });
        ASSERT_TRUE(outcome);
        EXPECT_EQ(renames, c.renames);
        EXPECT_TRUE(outcome->written);
        EXPECT_EQ(outcome->error, std::nullopt);
        EXPECT_EQ(outcome->warning, "The change was written to " + path +
                                        ", but records another program added to the file while it was being "
                                        "replaced could not be written again and are missing from it: " +
                                        c.why + ".");
        EXPECT_EQ(outcome->removed, c.store ? 0u : 1u);
        EXPECT_EQ(ReadBytes(path), c.file);
        EXPECT_EQ(Ids(), IdsIn(c.file));  // the rows are the file's
        EXPECT_FALSE(doc.HasUnwrittenChanges());
        EXPECT_TRUE(doc.MayChange());
        // Nothing is made again: the rows are the file's, a reading of what
        // another program added next finds the file's records alone, and the
        // next store adds its record alone.
        EXPECT_FALSE(doc.ReloadIfChanged());
        std::ofstream(test::PathOf(path), std::ios::binary | std::ios::app) << Line("THEIRS");
        EXPECT_TRUE(doc.ReloadIfChanged());
        EXPECT_EQ(Ids(), IdsIn(c.file + Line("THEIRS")));
        EXPECT_FALSE(doc.HasUnwrittenChanges());
        doc.duringReplace = nullptr;
        doc.Store(Item("NEXT"), false);
        EXPECT_EQ(ReadBytes(path), c.file + Line("THEIRS") + Line("NEXT"));
    }
}
#endif

// Another program that writes the register by the steps the README gives
// for it ("Another program that writes the register"), with plain file calls
// and none of the lock's own code, so that the steps as written are tried.
class ReadmeWriter {
public:
    explicit ReadmeWriter(std::string folder, std::string name = "reg.csv")
        : m_folder(std::move(folder)), m_name(std::move(name)), m_lock(m_folder + "/." + m_name + ".writing") {}

    // Steps 1 to 4: false when a lock is there (the folder of step 1 is gone again).
    bool TryTake() {
        std::lock_guard<std::mutex> hold(m_mutex);
        const std::filesystem::path prepared = test::PathOf(Temporary());
        std::filesystem::create_directory(prepared);
        m_owner = "user=alice\nhost=OTHERDESK\nsince=" +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count()) +
                  "\ntoken=" + Letters() + "\n";
        std::ofstream(prepared / "owner", std::ios::binary) << m_owner;
        m_beats = 0;
        std::ofstream(prepared / "beat", std::ios::binary) << Beat(m_beats);
        std::error_code error;
        std::filesystem::rename(prepared, test::PathOf(m_lock), error);
        if (error) {
            std::filesystem::remove_all(prepared);
            return false;
        }
        m_held = true;
        return true;
    }
    // Step 5: the next count, while owner is what this program wrote; false
    // once the lock was taken from it.
    bool Renew() {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (!m_held || ReadBytes(m_lock + "/owner") != m_owner) return m_held = false;
        std::fstream(test::PathOf(m_lock + "/beat"), std::ios::binary | std::ios::in | std::ios::out)
            << Beat(++m_beats);
        return true;
    }
    // Step 6: the whole new register through a temporary beside it, renamed
    // over it only while owner is this program's. (Its flush to disk is not
    // what this test can see.)
    bool WriteRegister(const std::string& bytes) {
        std::lock_guard<std::mutex> hold(m_mutex);
        const std::string temporary = Temporary();
        std::ofstream(test::PathOf(temporary), std::ios::binary) << bytes;
        if (!m_held || ReadBytes(m_lock + "/owner") != m_owner) {
            std::filesystem::remove(test::PathOf(temporary));
            return false;
        }
        std::filesystem::rename(test::PathOf(temporary), test::PathOf(m_folder + "/" + m_name));
        return true;
    }
    // Step 7.
    void LetGo() {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_held = false;
        const std::string aside = Temporary();
        std::error_code error;
        std::filesystem::rename(test::PathOf(m_lock), test::PathOf(aside), error);
        if (error) return;
        if (ReadBytes(aside + "/owner") != m_owner) {
            std::filesystem::rename(test::PathOf(aside), test::PathOf(m_lock), error);
            return;
        }
        std::filesystem::remove(test::PathOf(aside + "/owner"));
        std::filesystem::remove(test::PathOf(aside + "/beat"));
        std::filesystem::remove(test::PathOf(aside));
    }

private:
    // ".<name>.<computer>.<pid>.<six random letters>.tmp"
    std::string Temporary() { return m_folder + "/." + m_name + ".OTHERDESK.4242." + Letters() + ".tmp"; }
    std::string Letters() {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string letters(6, 'a');
        for (char& c : letters) c = kLetters[m_random() % (sizeof kLetters - 1)];
        return letters;
    }
    static std::string Beat(uint64_t count) {
        const std::string digits = std::to_string(count);
        return std::string(20 - digits.size(), '0') + digits + "\n";
    }

    std::mutex m_mutex;  // renewing and letting go never overlap
    std::string m_folder, m_name, m_lock, m_owner;
    uint64_t m_beats = 0;
    bool m_held = false;
    std::mt19937_64 m_random{std::random_device{}()};
};

class ReadmeLockTest : public OtherWritersTest {
protected:
    ReadmeWriter other{dir.Path()};
    SteppedClock clock;
    std::atomic<int> looks{0};
    // The document's time moves only between a store's looks at the lock:
    // step at each. The other program, working, renews its mark at each
    // second of that time.
    void MoveTimeAtEachLook(std::chrono::seconds step, bool otherWorks) {
        doc.SetLockStaleAfter(std::chrono::seconds(30));
        doc.SetClock(clock.Reader());
        doc.duringStep = [this, step, otherWorks](WriteStep at, bool) {
            if (at != WriteStep::Look) return;
            if (otherWorks) other.Renew();
            clock.Advance(step);
            ++looks;
        };
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(test::PathOf(dir.Path())))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// While the other program holds the lock and renews its mark, a store waits
// for it past the stale time; once it let go, the store makes its change on
// the file the other program left. A second taker finds the lock there.
TEST_F(ReadmeLockTest, AStoreWaitsForAProgramThatTookTheLockAsTheReadmeSaysAndBothChangesLand) {
    Open(Line("A"));
    ASSERT_TRUE(other.TryTake());
    ReadmeWriter second(dir.Path());
    EXPECT_FALSE(second.TryTake());
    EXPECT_EQ(Names(), (std::vector<std::string>{".reg.csv.writing", "reg.csv"}));

    MoveTimeAtEachLook(std::chrono::seconds(1), true);
    std::optional<RegisterDocument::ChangeOutcome> outcome;
    doc.Store(Item("MINE"), false, [&](const RegisterDocument::ChangeOutcome& o) { outcome = o; });
    DeliverUntil([&] { return outcome || looks > 35; });  // past the 30 s
    ASSERT_FALSE(outcome) << "the lock of a working holder was not waited for";
    EXPECT_EQ(doc.CurrentState(), RegisterDocument::State::WaitingForLock);
    EXPECT_EQ(doc.WhyNoChange(), "Waiting for alice on OTHERDESK to finish storing…");

    ASSERT_TRUE(other.WriteRegister(ReadBytes(path) + Line("THEIRS")));
    other.LetGo();
    DeliverUntil([&] { return outcome.has_value(); });
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->written);
    EXPECT_EQ(outcome->error, std::nullopt);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("THEIRS") + Line("MINE"));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "THEIRS", "MINE"}));
    // No lock, no turn, no temporary left.
    EXPECT_EQ(Names(), (std::vector<std::string>{"reg.csv"}));
}

// A program that stopped (its mark stands still) loses the lock after the
// stale time; when it goes on, the README's check before its rename finds
// the lock taken, and its change, made again under a new lock, keeps the store's.
TEST_F(ReadmeLockTest, AProgramThatStoppedFindsItsLockTakenAndWritesNothingUntilItTakesItAgain) {
    Open(Line("A"));
    ASSERT_TRUE(other.TryTake());
    const std::string before = ReadBytes(path);
    MoveTimeAtEachLook(std::chrono::seconds(5), false);
    std::optional<RegisterDocument::ChangeOutcome> outcome;
    doc.Store(Item("MINE"), false, [&](const RegisterDocument::ChangeOutcome& o) { outcome = o; });
    DeliverUntil([&] { return outcome.has_value(); });
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->written);
    EXPECT_GE(looks, 6);  // not before the mark stood still for 30 s
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));

    EXPECT_FALSE(other.Renew());
    EXPECT_FALSE(other.WriteRegister(before + Line("THEIRS")));
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));
    ASSERT_TRUE(other.TryTake());
    ASSERT_TRUE(other.WriteRegister(ReadBytes(path) + Line("THEIRS")));
    other.LetGo();
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("THEIRS"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"reg.csv"}));
}

}  // namespace
}  // namespace corv
