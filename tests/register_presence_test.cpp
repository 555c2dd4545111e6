// Whether a register's path names no register (so that a start-up reading
// reads the default register instead): a file absent for a moment is looked
// for again, and a register on a share is never given up for the default;
// and a register gone for a moment as it is read is read again.
#include "register/register_presence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace corv {
namespace {

using test::TempDir;
using test::WriteBytes;

// Each case's file appears at a given look (0: never); the pauses between the
// looks are counted instead of slept, and the share is answered for.
TEST(RegisterPresenceTest, AnAbsentFileIsLookedForAgainAndAShareIsNeverNoRegister) {
    TempDir dir;
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        const char* what;
        std::string path;
        bool share;
        int appearsAtLook;  // 1: there at once; 0: never
        bool noRegister;
        int pauses;
    };
    std::vector<Case> cases = {
        {"there at once", dir / "folder/a.csv", false, 1, false, 0},
        {"absent at first, there on the third look", dir / "folder/b.csv", false, 3, false, 2},
        {"absent throughout", dir / "folder/c.csv", false, 0, true, 20},
        {"absent throughout, on a share", dir / "folder/d.csv", true, 0, false, 20},
        {"absent at first on a share, there on the third look", dir / "folder/e.csv", true, 3, false, 2},
        {"in a missing folder", dir / "gone/f.csv", false, 0, true, 0},
        {"in a missing folder on a share", dir / "gone/g.csv", true, 0, false, 0},
        {"no path", "", false, 0, true, 0},
    };
#ifndef _WIN32
    // A folder that cannot be looked up (here a link to itself), as a share
    // whose server is down: no missing register, and nothing to wait for.
    std::filesystem::create_symlink(dir / "loop", dir / "loop");
    cases.push_back({"in a folder that cannot be reached", dir / "loop/h.csv", false, 0, false, 0});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.appearsAtLook == 1) WriteBytes(c.path, "\"A\",\"01/01/2026\",\"K\",\"Standard\",\"\",\"\"\r\n");
        int pauses = 0;
        RegisterLooks looks;
        looks.pause = [&] {
            if (++pauses == c.appearsAtLook - 1) WriteBytes(c.path, "\"A\",\"01/01/2026\",\"K\",\"Standard\",\"\",\"\"\r\n");
        };
        looks.onShare = [&](const std::string& path) {
            EXPECT_EQ(path, c.path);
            return c.share;
        };
        EXPECT_EQ(NoRegisterAt(c.path, looks), c.noRegister);
        EXPECT_EQ(pauses, c.pauses);
    }
}

// On this computer's own disk (no share answered for): the system's table
// of mounts is asked, and the local answer stands.
TEST(RegisterPresenceTest, ALocalFolderIsNoShare) {
    TempDir dir;
    int pauses = 0;
    RegisterLooks looks;
    looks.pause = [&] { ++pauses; };
    EXPECT_TRUE(NoRegisterAt(dir / "REGLIST.CSV", looks));
    EXPECT_EQ(pauses, 20);
}

// A reading that finds no file where one was as it began, or on a share
// (another desk's replace in that moment), reads again once the file is
// back; one on this computer's disk that was not there at first is not
// waited for. read() takes the file away when the case says so; a pause puts
// it back.
TEST(RegisterPresenceTest, ARegisterGoneAsItIsReadIsReadAgainOnceBack) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    struct Case {
        const char* what;
        bool share;
        bool thereAtFirst;
        int goneAtReads;  // the reads that find it gone (1: the first; 99: every one)
        int backAtPause;  // the pause after which it is back (0: never; 99: every one)
        bool found;
        int reads, pauses;
    };
    const Case cases[] = {
        {"there throughout", false, true, 0, 0, true, 1, 0},
        {"gone as it is read, back at the second pause", false, true, 1, 2, true, 2, 2},
        {"gone as it is read, for good", false, true, 1, 0, false, 1, 20},
        {"not there at first", false, false, 0, 0, false, 1, 0},
        {"gone at every read, back at every pause", false, true, 99, 99, false, 1 + kReadRounds, kReadRounds},
        // Away already as the reading began: its look found it a moment before.
        {"on a share, not there at first, back at the second pause", true, false, 0, 2, true, 2, 2},
        {"on a share, not there throughout", true, false, 0, 0, false, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        if (c.thereAtFirst) WriteBytes(path, "\"A\",\"01/01/2026\",\"K\",\"Standard\",\"\",\"\"\r\n");
        int reads = 0, pauses = 0;
        RegisterLooks looks;
        looks.pause = [&] {
            ++pauses;
            if (pauses == c.backAtPause || c.backAtPause == 99) WriteBytes(path, "back\r\n");
        };
        looks.onShare = [&](const std::string&) { return c.share; };
        const bool found = ReadWhileReplaced(
            path,
            [&] {
                ++reads;
                if (reads == c.goneAtReads || c.goneAtReads == 99) std::filesystem::remove(path);
                return std::filesystem::exists(path);
            },
            looks);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(pauses, c.pauses);
    }
}

}  // namespace
}  // namespace corv
