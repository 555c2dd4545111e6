// What a share's client answers here: EIO while it has lost its server, and
// failed creates. The writers' lock where placing one fails is made to fail by
// a name: a register's name so long that its lock's name still fits the
// system's limit of a name (255 bytes) but a temporary's name, longer by the
// host and the process, does not. A share's client fails a create the same
// way for a moment while another desk's lock is placed or taken away beside it.
// A client that loses its server for a moment fails the create of a file or
// the flush of its bytes with EIO: this program's own open and fsync stand in
// for it.
#undef _FORTIFY_SOURCE  // its inline open would stand in the way of this program's own
#include "platform/file_io.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/file_io_system.h"
#include "register/register_error.h"
#include "register_records.h"
#include "temp_dir.h"

namespace {
// Creates of a temporary file and flushes of a file's bytes still to fail, as
// a client that lost its server fails them.
std::atomic<int> g_failingCreates{0}, g_failingFlushes{0};
// Removals of a temporary still to be refused, as by a client that holds it.
std::atomic<int> g_refusedRemovals{0};

bool IsTemporaryName(std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".tmp"; }
}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    const std::string_view name(path);
    const bool temporary = (flags & O_TMPFILE) == O_TMPFILE || ((flags & O_EXCL) && IsTemporaryName(name));
    if (temporary && g_failingCreates > 0) {
        --g_failingCreates;
        errno = EIO;
        return -1;
    }
    static const auto system = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, "open"));
    return system(path, flags, mode);
}

extern "C" int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && g_failingFlushes > 0) {
        --g_failingFlushes;
        errno = EIO;
        return -1;
    }
    static const auto system = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return system(fd);
}

extern "C" int unlink(const char* path) {
    if (IsTemporaryName(path) && g_refusedRemovals > 0) {
        --g_refusedRemovals;
        errno = EBUSY;
        return -1;
    }
    static const auto system = reinterpret_cast<int (*)(const char*)>(::dlsym(RTLD_NEXT, "unlink"));
    return system(path);
}

namespace corv {
namespace {

using test::TempDir;
using test::WriteBytes;

// A client that lost its server answers EIO to every call until it has
// connected again: the call is made again meanwhile. Any other failure is an
// answer at once.
TEST(AskAgainWhileServerLost, AsksAgainThroughEioOnlyAndGivesTheLastAnswer) {
    int calls = 0;
    EXPECT_TRUE(AskAgainWhileServerLost([&] {
        if (++calls == 4) return true;
        errno = EIO;
        return false;
    }));
    EXPECT_EQ(calls, 4);

    calls = 0;
    EXPECT_FALSE(AskAgainWhileServerLost([&] {
        ++calls;
        errno = ENOENT;  // not there: a true answer
        return false;
    }));
    EXPECT_EQ(calls, 1);

    calls = 0;
    EXPECT_FALSE(AskAgainWhileServerLost([&] {
        errno = ++calls < 3 ? EIO : EACCES;
        return false;
    }));
    EXPECT_EQ(calls, 3);
}

TEST(WriterLock, PlacingThatFailsBesideAnotherHoldersLockWaitsForItAndNamesTheHolder) {
    TempDir dir;
    const std::string name(240, 'R');  // ".<name>.writing" is 249 bytes
    const std::string path = dir / name;
    ASSERT_NE(::mkdir((dir / std::string(256, 'T')).c_str(), 0755), 0);  // a temporary's name is longer
    // Another writer's lock as it places one: a live process on this computer.
    const std::string lock = dir / ("." + name + ".writing");
    ASSERT_TRUE(std::filesystem::create_directory(lock));
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    WriteBytes(lock + "/owner", "corvman writer lock\nuser=OTHERDESK\nhost=" + std::string(host) +
                                    "\npid=" + std::to_string(::getpid()) +
                                    "\nsince=" + std::to_string(std::time(nullptr)) + "\n");

    WriterLock waiting(path, 400);
    EXPECT_FALSE(waiting.Held());
    EXPECT_FALSE(waiting.Unavailable());  // in use, not "cannot be written"
    EXPECT_EQ(waiting.Holder().user, "OTHERDESK");
    EXPECT_TRUE(std::filesystem::exists(lock + "/owner"));  // the holder's lock stays

    // With no lock there, the same failure means the folder cannot be written.
    std::filesystem::remove_all(lock);
    WriterLock alone(path, 400);
    EXPECT_FALSE(alone.Held());
    EXPECT_TRUE(alone.Unavailable());
}

// A lock folder without its owner file, where no lock can be placed, names
// nobody: the folder cannot be written, not "in use".
TEST(WriterLock, OwnerlessLockFolderWherePlacingFailsIsUnavailable) {
    TempDir dir;
    const std::string name(240, 'R');
    const std::string path = dir / name;
    const std::string lock = dir / ("." + name + ".writing");
    ASSERT_TRUE(std::filesystem::create_directory(lock));
    // Another file in it keeps it from being removed as an empty lock.
    WriteBytes(lock + "/other", "x");
    WriterLock waiting(path, 300);
    EXPECT_FALSE(waiting.Held());
    EXPECT_TRUE(waiting.Unavailable());
}

// A store whose temporary or bytes the client lost on their way is written
// again and lands; one that is lost every time, for longer than a client takes
// to connect anew, leaves the register as it was, and nothing beside it.
TEST(StoreOnAClientThatLostItsServer, IsWrittenAgainAndTellsWhenItNeverGoesThrough) {
    using test::Item;
    using test::Line;
    const struct {
        std::atomic<int>& failing;
        int times;
        bool lands;
    } cases[] = {{g_failingFlushes, 1, true},     {g_failingFlushes, 3, true},  {g_failingFlushes, 1000, false},
                 {g_failingCreates, 1, true},     {g_failingCreates, 3, true},  {g_failingCreates, 1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(&c.failing == &g_failingFlushes ? "flush " : "create ") + std::to_string(c.times));
        TempDir dir;
        const std::string path = dir / "reg.csv";
        WriteBytes(path, Line("A"));
        RegisterDocument doc;
        doc.Load(path);
        doc.Fill();
        c.failing = c.times;
        std::string error;
        try {
            EXPECT_EQ(doc.Store(Item("MINE"), false), RegisterDocument::StoreOutcome::Stored);
        } catch (const RegisterError& e) {
            error = e.what();
        }
        c.failing = 0;
        if (c.lands) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(test::ReadBytes(path), Line("A") + Line("MINE"));
            EXPECT_FALSE(doc.HasUnwrittenChanges());
        } else {
            EXPECT_NE(error.find("nothing was written"), std::string::npos) << error;
            EXPECT_EQ(test::ReadBytes(path), Line("A"));
            EXPECT_TRUE(doc.HasUnwrittenChanges());  // kept for the next Save
        }
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename() != "reg.csv") beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{});
    }
}

// A store given up at the last comparison (another writer came first) takes
// its temporary away although the client refuses the removal for a moment.
TEST(StoreGivenUpAtTheRename, LeavesNoTemporaryWhenItsRemovalIsRefusedForAMoment) {
    for (const int refused : {0, 1, 5}) {
        SCOPED_TRACE("removal refused " + std::to_string(refused) + " times");
        TempDir dir;
        const std::string path = dir / "reg.csv";
        WriteBytes(path, "old\n");
        {
            AtomicFileWriter writer(path);
            ASSERT_TRUE(writer.Open());
            ASSERT_TRUE(writer.Write("new\n"));
            g_refusedRemovals = refused;
            EXPECT_FALSE(writer.Commit([] { return false; }));
            EXPECT_EQ(g_refusedRemovals, 0) << "the removal was not asked again";
            g_refusedRemovals = 0;
        }
        EXPECT_EQ(test::ReadBytes(path), "old\n");
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename() != "reg.csv") beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace corv
