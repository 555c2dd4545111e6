// Several desks on one register: the writers' lock that every client of a
// share sees, temporaries named after their maker, the comparison by content,
// and a disk that does not answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/file_io.h"
#include "platform/file_io_system.h"
#include "register/clock.h"
#include "register/content_digest.h"
#include "register/register_document.h"
#include "register/register_error.h"
#include "register_records.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A process id that no system hands out.
constexpr int64_t kNoSuchProcess = 2147483600;

using test::Item;
using test::Line;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string LockFile(const std::string& user, const std::string& host, int64_t pid, int64_t since) {
    return "corvman writer lock\nuser=" + user + "\nhost=" + host + "\npid=" + std::to_string(pid) +
           "\nsince=" + std::to_string(since) + "\n";
}

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SharedWritersTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir / "REGLIST.CSV";
    std::string lockFolder = dir / ".REGLIST.CSV.writing";
    std::string lock = dir / ".REGLIST.CSV.writing/owner";
    RegisterDocument doc;

    void PlaceLock(const std::string& content) {
        std::filesystem::create_directories(test::PathOf(lockFolder));
        WriteBytes(lock, content);
    }
    void RemoveLock() { std::filesystem::remove_all(test::PathOf(lockFolder)); }

    void Open(const std::string& bytes) {
        WriteBytes(path, bytes);
        doc.Load(path);
        doc.Fill();
    }
    std::vector<std::string> Ids() const { return test::IdsOf(doc); }
    void DeliverUntil(const std::function<bool()>& done) { test::DeliverUntil(doc, done); }
    // The document's time moves only between a store's looks at another's
    // lock, a look apart (each within the stall limit); a working holder
    // renews its mark at each look as well.
    static constexpr auto kStale = std::chrono::seconds(30), kLook = std::chrono::seconds(5);
    SteppedClock clock;
    std::atomic<int> looks{0};
    void MoveTimeAtEachLook(bool holderWorks) {
        doc.SetLockStaleAfter(kStale);
        doc.SetClock(clock.Reader());
        doc.duringStep = [this, holderWorks](WriteStep step, bool) {
            if (step != WriteStep::Look) return;
            if (holderWorks) WriteBytes(lockFolder + "/beat", std::to_string(looks.load()));
            clock.Advance(kLook);
            ++looks;
        };
    }
};

TEST_F(SharedWritersTest, TheLockFileIsExclusiveNamesItsHolderAndGoesWithTheWrite) {
    {
        WriterLock first(path, 0);
        ASSERT_TRUE(first.Held());
        const std::string content = ReadBytes(lock);
        EXPECT_NE(content.find("\nhost=" + sys::HostName() + "\n"), std::string::npos) << content;
        EXPECT_NE(content.find("\npid=" + std::to_string(sys::ProcessId()) + "\n"), std::string::npos) << content;
        // A second writer, even of this process, waits and then names the holder.
        WriterLock second(path, 100);
        EXPECT_FALSE(second.Held());
        EXPECT_FALSE(second.Unavailable());
        EXPECT_EQ(second.Holder().host, sys::HostName());
        EXPECT_EQ(second.Holder().pid, sys::ProcessId());
    }
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(lockFolder)));
    EXPECT_TRUE(WriterLock(dir / "no-such-folder/REGLIST.CSV", 0).Unavailable());
}

// Which locks a writer waits for and which it breaks as left by the dead: a
// holder on this computer whose process is gone (or whose id a later process
// has) at once; any other when its mark has stood still for the stale time.
// Time moves only between the writer's looks at the lock, by a step the test
// takes; a working holder renews its mark meanwhile.
TEST_F(SharedWritersTest, StaleLocksAreBrokenLiveOnesWaitedFor) {
    const std::string here = sys::HostName(), system = sys::SystemName();
    const std::string otherSystem = system == "linux" ? "windows" : "linux";
    struct Case {
        const char* what;
        std::string host, system;
        int64_t pid;
        std::string started;
        bool beating;  // its mark moves
        bool broken;   // within the wait below
    };
    const Case cases[] = {
        {"this computer, the process is gone", here, system, kNoSuchProcess, "", false, true},
        {"this computer, its id taken by a later process", here, system, sys::ProcessId(), "1", false, true},
        {"this computer, the process runs", here, system, sys::ProcessId(), sys::ProcessStart(sys::ProcessId()), true,
         false},
        {"this computer, another system's process, working", here, otherSystem, kNoSuchProcess, "7", true, false},
        {"another computer, working", "OTHERDESK", system, 4242, "", true, false},
        {"another computer, its mark still", "OTHERDESK", system, 4242, "", false, true},
        {"an older writer's lock, no mark", "OTHERDESK", "", 4242, "", false, true},
    };
    constexpr auto kStale = std::chrono::seconds(30), kLook = std::chrono::seconds(5);
    for (const Case& c : cases) {
        std::string owner = LockFile("alice", c.host, c.pid, Now());
        if (!c.system.empty()) owner += "system=" + c.system + "\nstarted=" + c.started + "\n";
        PlaceLock(owner);
        SteppedClock clock;
        const auto start = clock.Now();
        LockWait wait;
        wait.staleAfter = kStale;
        wait.clock = clock.Reader();
        int looks = 0, moves = 0;
        wait.keepWaiting = [&](const LockHolder& holder, bool moved) {
            ++looks;
            moves += moved;
            EXPECT_EQ(holder.user, "alice") << c.what;
            if (c.beating) WriteBytes(lockFolder + "/beat", std::to_string(looks));
            clock.Advance(kLook);
            return clock.Now() - start < 3 * kStale;
        };
        {
            WriterLock taken(path, wait);
            EXPECT_EQ(taken.Held(), c.broken) << c.what;
            if (!c.broken) {
                EXPECT_EQ(taken.Holder().host, c.host) << c.what;
                EXPECT_EQ(looks, 3 * kStale / kLook) << c.what;
                EXPECT_EQ(moves, c.beating ? looks : 1) << c.what;  // each renewal is seen
            } else if (c.host == "OTHERDESK") {
                // At the first look once its mark stood still that long, not before.
                EXPECT_GE(clock.Now() - start, kStale) << c.what;
                EXPECT_LT(clock.Now() - start, kStale + kLook) << c.what;
            } else {
                EXPECT_EQ(clock.Now() - start, std::chrono::seconds(0)) << c.what;  // at the first look
            }
            if (c.broken) {
                EXPECT_NE(ReadBytes(lock).find("\nsystem=" + system + "\n"), std::string::npos) << c.what;
            }
        }
        RemoveLock();
    }
    // A lock is placed whole, its holder's name in it; an empty folder holds nobody.
    std::filesystem::create_directories(test::PathOf(lockFolder));
    {
        LockWait wait;
        int looks = 0;
        wait.keepWaiting = [&](const LockHolder&, bool) { return ++looks < 5; };
        WriterLock taken(path, wait);
        EXPECT_TRUE(taken.Held());
        EXPECT_NE(ReadBytes(lock).find("\npid=" + std::to_string(sys::ProcessId()) + "\n"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(lockFolder)));
}

// A holder renews its mark while it holds the lock, and only in its own lock:
// one that another writer broke and placed anew is left alone.
TEST_F(SharedWritersTest, AHolderRenewsItsMarkUntilItsLockIsTakenFromIt) {
    WriterLock held(path, 0);
    ASSERT_TRUE(held.Held());
    const std::string first = ReadBytes(lockFolder + "/beat");
    std::this_thread::sleep_for(std::chrono::milliseconds(WriterLock::kBeatMs * 5 / 2));
    const std::string later = ReadBytes(lockFolder + "/beat");
    EXPECT_NE(first, later);
    EXPECT_EQ(first.size(), later.size());  // fixed width: a cached size reads it whole
    EXPECT_TRUE(held.StillHeld());
    // Another writer broke it (this one was taken for stale) and holds its own.
    RemoveLock();
    PlaceLock(LockFile("bob", "OTHERDESK", 4242, Now()));
    WriteBytes(lockFolder + "/beat", "theirs");
    EXPECT_FALSE(held.StillHeld());
    std::this_thread::sleep_for(std::chrono::milliseconds(WriterLock::kBeatMs * 5 / 2));
    EXPECT_EQ(ReadBytes(lockFolder + "/beat"), "theirs");
}

// Writers that find the lock held are served in the order they came, each
// through a numbered turn beside the lock that it takes away once it has the
// lock. (Unqueued, the one that looks first after the holder lets go wins: a
// matter of chance, tried in several rounds here.)
TEST_F(SharedWritersTest, WaitingWritersAreServedInTheOrderTheyCame) {
    const auto turns = [&] {
        size_t count = 0;
        for (const std::string& name : Names(dir)) count += name.rfind(".REGLIST.CSV.turn.", 0) == 0;
        return count;
    };
    constexpr int kWaiters = 6;
    for (int round = 0; round < 3; ++round) {
        auto first = std::make_unique<WriterLock>(path, 0);
        ASSERT_TRUE(first->Held());
        std::mutex guard;
        std::vector<int> order;
        std::vector<std::thread> waiters;
        for (int i = 0; i < kWaiters; ++i) {
            waiters.emplace_back([&, i] {
                LockWait wait;
                wait.keepWaiting = [](const LockHolder&, bool) { return true; };
                WriterLock mine(path, wait);
                EXPECT_TRUE(mine.Held());
                {
                    std::lock_guard<std::mutex> hold(guard);
                    order.push_back(i);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
            // The next one comes once this one has its turn.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (turns() < static_cast<size_t>(i + 1) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_EQ(turns(), static_cast<size_t>(i + 1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(7 * round + 3));  // another moment each round
        first.reset();
        for (std::thread& waiter : waiters) waiter.join();
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "round " << round;
        EXPECT_EQ(turns(), 0u);
        EXPECT_FALSE(std::filesystem::exists(test::PathOf(lockFolder)));
    }
}

// A turn left by a writer that died waiting holds up nobody for long: one of a
// process gone from this computer is passed at once, another computer's once
// its mark has stood still for the stale time. Time moves a second at each of
// the writer's looks at the turn ahead of it.
TEST_F(SharedWritersTest, ATurnLeftByTheDeadIsPassed) {
    struct Case {
        const char* what;
        std::string host;
        int64_t pid;
        bool waitsStaleTime;
    };
    const Case cases[] = {
        {"this computer, the process is gone", sys::HostName(), kNoSuchProcess, false},
        {"another computer, its mark still", "OTHERDESK", 4242, true},
    };
    constexpr auto kStale = std::chrono::seconds(30);
    const std::string turn = dir / ".REGLIST.CSV.turn.0000000001";
    for (const Case& c : cases) {
        // The lock is held (taken before the turn was left: its holder passed
        // no turn) until this writer, past the turn, finds it held.
        auto holder = std::make_unique<WriterLock>(path, 0);
        ASSERT_TRUE(holder->Held());
        std::filesystem::create_directories(test::PathOf(turn));
        WriteBytes(turn + "/owner", LockFile("carol", c.host, c.pid, Now()) + "system=" + sys::SystemName() + "\n");
        WriteBytes(turn + "/beat", "00000000000000000003\n");
        SteppedClock clock;
        const auto start = clock.Now();
        LockWait wait;
        wait.staleAfter = kStale;
        wait.clock = clock.Reader();
        wait.keepWaiting = [&](const LockHolder& who, bool) {
            if (who.pid == sys::ProcessId()) {
                holder.reset();
            } else {
                EXPECT_EQ(who.user, "carol") << c.what;
                clock.Advance(std::chrono::seconds(1));
            }
            return clock.Now() - start < 10 * kStale;
        };
        {
            WriterLock mine(path, wait);
            EXPECT_TRUE(mine.Held()) << c.what;
            EXPECT_FALSE(holder) << c.what;  // the lock was waited for behind the turn
            const auto took = clock.Now() - start;
            if (c.waitsStaleTime) {
                EXPECT_GE(took, kStale) << c.what;
            } else {
                EXPECT_EQ(took, std::chrono::seconds(0)) << c.what;
            }
        }
        EXPECT_FALSE(std::filesystem::exists(test::PathOf(turn))) << c.what;
    }
}

// While another desk holds the lock the store waits, told as waiting for that
// desk; the operator may stop waiting, and the change stays for the next store.
TEST_F(SharedWritersTest, AStoreWaitsForAWorkingHolderUntilTheOperatorStopsIt) {
    Open(Line("A"));
    const std::string theirs = LockFile("alice", "OTHERDESK", 4242, Now());
    PlaceLock(theirs);
    MoveTimeAtEachLook(true);
    std::vector<std::string> told;
    doc.onWaitingForLock = [&](const std::string& message) { told.push_back(message); };
    std::optional<RegisterDocument::ChangeOutcome> outcome;
    doc.Store(Item("MINE"), false, [&](const RegisterDocument::ChangeOutcome& o) { outcome = o; });
    // Three times the stale time, the mark moving.
    DeliverUntil([&] { return outcome || looks >= 3 * kStale / kLook; });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(doc.CurrentState(), RegisterDocument::State::WaitingForLock);
    EXPECT_FALSE(doc.MayChange());
    EXPECT_EQ(doc.WhyNoChange(), "Waiting for alice on OTHERDESK to finish storing…");
    ASSERT_EQ(told, (std::vector<std::string>{"Waiting for alice on OTHERDESK to finish storing…"}));
    doc.StopWaiting();
    DeliverUntil([&] { return outcome.has_value(); });
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->stoppedWaiting);
    EXPECT_FALSE(outcome->written);
    EXPECT_EQ(told.back(), "");
    EXPECT_EQ(ReadBytes(path), Line("A"));
    EXPECT_EQ(ReadBytes(lock), theirs);  // not ours to remove
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "MINE"}));
    EXPECT_TRUE(doc.HasUnwrittenChanges());
    EXPECT_TRUE(doc.MayChange());
    // Once the other desk let go, the next store goes through, with the change kept.
    doc.duringStep = nullptr;
    RemoveLock();
    doc.Store(Item("NEXT"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("NEXT"));
}

// A holder that stopped working (its mark stands still: a process stopped,
// a computer gone) is waited for the stale time, then its lock is broken and
// the store lands. Time moves only between the store's looks at the lock.
TEST_F(SharedWritersTest, AStoreBreaksTheLockOfAHolderWhoseMarkStandsStill) {
    Open(Line("A"));
    PlaceLock(LockFile("alice", "OTHERDESK", 4242, Now()));
    WriteBytes(lockFolder + "/beat", "00000000000000000007\n");
    MoveTimeAtEachLook(false);
    const auto start = clock.Now();
    std::optional<RegisterDocument::ChangeOutcome> outcome;
    doc.Store(Item("MINE"), false, [&](const RegisterDocument::ChangeOutcome& o) { outcome = o; });
    DeliverUntil([&] { return outcome || looks > 3 * kStale / kLook; });
    if (!outcome) {
        doc.StopWaiting();
        DeliverUntil([&] { return outcome.has_value(); });
        FAIL() << "the lock was not broken in three times the stale time";
    }
    EXPECT_TRUE(outcome->written);
    // At the first look once the mark stood still that long, not before.
    EXPECT_GE(clock.Now() - start, kStale);
    EXPECT_LT(clock.Now() - start, kStale + kLook);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE"));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(lockFolder)));
}

// A share's client may report the size and time it cached, and a whole-second
// clock gives two writes in one second the same time: only the bytes tell.
TEST_F(SharedWritersTest, AnotherDesksWriteWithTheSameSizeAndTimeIsSeenByItsBytes) {
    Open(Line("A") + Line("B"));
    const auto time = std::filesystem::last_write_time(test::PathOf(path));
    std::fstream(test::PathOf(path), std::ios::binary | std::ios::in | std::ios::out) << Line("A") + Line("C");
    std::filesystem::last_write_time(test::PathOf(path), time);
    doc.Store(Item("MINE"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("C") + Line("MINE"));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "C", "MINE"}));
}

TEST_F(SharedWritersTest, TheSweepRemovesOnlyTemporariesOfTheDeadAndTheOld) {
    WriteBytes(path, Line("A"));
    std::string folder, name;
    sys::SplitPath(path, folder, name);
    const std::string live = NewTemporaryPath(folder, name);  // this process: a live writer
    std::string host = sys::HostName();
    for (char& c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '-';
    const std::string dead = folder + ".REGLIST.CSV." + host + "." + std::to_string(kNoSuchProcess) + ".Ab3xY9.tmp";
    const std::string otherFresh = folder + ".REGLIST.CSV.OTHERDESK.4242.Qw3rty.tmp";
    const std::string otherOld = folder + ".REGLIST.CSV.OTHERDESK.4243.Zx9cvb.tmp";
    const std::string unrelated = folder + ".REGLIST.CSV.notours";
    // A process of this computer that had this process's id before it (ids are
    // reused): dead. One of another system on this computer (a Windows program
    // beside a Linux one, each with its own ids): not judged by its id.
    const char mine = sys::SystemName()[0], other = mine == 'l' ? 'w' : 'l';
    const std::string ownId = std::to_string(sys::ProcessId());
    const std::string reused = folder + ".REGLIST.CSV." + host + "." + ownId + "-" + mine + "1.Re5sed.tmp";
    const std::string otherSystem =
        folder + ".REGLIST.CSV." + host + "." + std::to_string(kNoSuchProcess) + "-" + other + "99.Ot4erS.tmp";
    const std::string olderWriter = folder + ".REGLIST.CSV." + host + "." + ownId + ".Old0ne.tmp";
    // Turns of waiting writers: one of a process gone from here, one of another computer.
    const std::string deadTurn = folder + ".REGLIST.CSV.turn.0000000003",
                      otherTurn = folder + ".REGLIST.CSV.turn.0000000004";
    for (const auto& [turn, owner] :
         {std::pair{deadTurn, sys::HostName()}, std::pair{otherTurn, std::string("OTHERDESK")}}) {
        std::filesystem::create_directories(test::PathOf(turn));
        WriteBytes(turn + "/owner", LockFile("carol", owner, kNoSuchProcess, Now()));
    }
    for (const std::string& file : {live, dead, otherFresh, otherOld, unrelated, reused, otherSystem, olderWriter})
        WriteBytes(file, "half a register");
    test::ShiftModifiedTime(otherOld, -static_cast<int>(kStaleTemporarySeconds) - 60);
    doc.Load(path);
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(live)));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dead)));
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(otherFresh)));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(otherOld)));
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(unrelated)));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(reused)));
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(otherSystem)));
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(olderWriter)));  // its maker may be this process
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(deadTurn)));
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(otherTurn)));
}

// A share whose server stopped: the store ends within its deadline with the
// cause, and the write given up never lands.
TEST_F(SharedWritersTest, AWriteThatDoesNotAnswerEndsAtItsDeadlineAndNeverLandsLater) {
    Open(Line("A"));
    // A share that answers nothing once the write has begun: neither its
    // bytes nor the lock's mark get through until it answers again.
    std::atomic<bool> held{false}, release{false};
    const auto wait = [&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    doc.duringReplace = [&](RegisterDocument::ReplaceStep step) {
        if (step != RegisterDocument::ReplaceStep::WhileWriting) return;
        held = true;
        wait();
    };
    doc.duringStep = [&](WriteStep step, bool ended) {
        if (step == WriteStep::Mark && !ended) wait();
    };
    // Time passes only once the write hangs: a second at each look of the waiting Store.
    SteppedClock clock;
    doc.SetClock([&] {
        if (held) clock.Advance(std::chrono::seconds(1));
        return clock.Now();
    });
    const auto before = clock.Now();
    try {
        doc.Store(Item("MINE"), false);
        ADD_FAILURE() << "stored";
    } catch (const RegisterError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file " + path +
                      ".\nThe disk or the shared folder that holds it does not answer; nothing was written.");
    }
    // Not before the stall limit (15 s): the comparison beside the write may
    // still move a moment after the hold, which starts the count again.
    EXPECT_GE(clock.Now() - before, std::chrono::seconds(15));
    EXPECT_TRUE(doc.HasUnwrittenChanges());
    // While the given-up write still hangs, the next change may be given but
    // waits for it (see the file work tests).
    EXPECT_EQ(doc.CurrentState(), RegisterDocument::State::GivenUp);
    release = true;
    for (int i = 0; i < 3000 && doc.CurrentState() != RegisterDocument::State::Ready; ++i) {
        doc.Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(doc.CurrentState(), RegisterDocument::State::Ready);
    EXPECT_EQ(ReadBytes(path), Line("A"));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"REGLIST.CSV"}));  // no temporary, no lock
    // The next store carries the change that was kept.
    doc.duringReplace = nullptr;
    doc.duringStep = nullptr;
    doc.SetClock(clock.Reader());
    doc.Store(Item("NEXT"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("MINE") + Line("NEXT"));
}

// A share taken away leaves its empty mount point: no register is made there.
TEST_F(SharedWritersTest, ARegisterThatVanishedIsNeverMadeAnewWhereItWas) {
    const std::string share = dir / "share";
    std::filesystem::create_directories(test::PathOf(share));
    path = share + "/REGLIST.CSV";
    Open(Line("A"));
    std::filesystem::remove_all(test::PathOf(share));
    try {
        doc.Store(Item("Y"), false);
        ADD_FAILURE() << "stored";
    } catch (const RegisterError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + DisplayPath(path) +
                                                 ".\nThe register file or the shared folder that holds it cannot be "
                                                 "found; nothing was written.");
    }
    std::filesystem::create_directories(test::PathOf(share));
    EXPECT_THROW(doc.Store(Item("Z"), false), RegisterError);
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(path)));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "Y", "Z"}));
    // The register comes back: the changes kept in the rows go in with the file's rows.
    WriteBytes(path, Line("A") + Line("B"));
    doc.Store(Item("X"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("B") + Line("Y") + Line("Z") + Line("X"));
}

TEST(ContentDigest, IsTheSameHoweverTheBytesAreCut) {
    const std::string bytes = "\"A\",\"01/02/2026\",\"K\",\"Standard\",\"\",\"\"\r\n0123456789abcdef!";
    for (size_t cut1 = 0; cut1 <= bytes.size(); cut1 += 3)
        for (size_t cut2 = cut1; cut2 <= bytes.size(); cut2 += 5) {
            ContentDigest digest;
            digest.Add(std::string_view(bytes).substr(0, cut1));
            digest.Add(std::string_view(bytes).substr(cut1, cut2 - cut1));
            digest.Add(std::string_view(bytes).substr(cut2));
            ASSERT_EQ(digest.Value(), DigestOf(bytes)) << cut1 << " " << cut2;
        }
    EXPECT_NE(DigestOf("AB"), DigestOf("BA"));
    EXPECT_NE(DigestOf(""), DigestOf(std::string(1, '\0')));
    EXPECT_NE(DigestOf(std::string(8, '\0')), DigestOf(std::string(9, '\0')));
}

}  // namespace
}  // namespace corv
