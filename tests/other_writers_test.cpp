// The register document beside programs that are not ours: one that appends
// into the file as it is being replaced, and one that writes the register by
// the writers' lock as the README tells other programs to take it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    // Delivers the document's outcomes until done; the minute only stops a
    // test that would hang (no limit of the product is tried by it).
    void DeliverUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done() && std::chrono::steady_clock::now() < until) {
            doc.Deliver();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        doc.Deliver();
    }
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

}  // namespace
}  // namespace corv
