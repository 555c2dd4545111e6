// A store killed at any moment leaves the old register or the new one, whole,
// and no temporary file that outlives the next start.
//
// The saver is this program started again and killed: as each step of a store
// starts or ends (held there by the store's own hook until the kill), then at
// a few moments drawn at random. For a long run of random kills:
//   CORV_CRASH_KILLS=300 test_crash
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "register/register_document.h"
#include "register/register_model.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

// Large enough that a store writes the register in several pieces.
constexpr int kRecords = 30000;

std::string Register(int records, const std::string& note) {
    std::string text;
    for (int i = 0; i < records; ++i)
        text += "\"ID" + std::to_string(i) + "\",\"01/01/2026\",\"KEY-" + std::to_string(i) +
                "-ABCDEFGHIJ\",\"Professional\",\"user" + std::to_string(i) + "@example.com\",\"" + note + "\"\r\n";
    return text;
}

RegistrationItem Edited(const std::string& note) {
    RegistrationItem item;
    item.RegID = "ID0";
    item.RegDate = "13/12/2026";
    item.LicKey = "KEY-0-ABCDEFGHIJ";
    item.Implementation = "Professional";
    item.Note = note;
    return item;
}

// The saver's stores alternate between two notes of the first row, this one first.
const char* NoteOfStore(int store) { return store % 2 ? "a" : "b, longer"; }

// The register after the first row was stored with this note.
std::string StoredWith(const std::string& before, const std::string& note) {
    RegisterModel model;
    model.Fill(RegisterText::FromBytes(before));
    model.Update(0, Edited(note));
    return model.ToText();
}

constexpr const char* kStoreForEver = "--store-for-ever";

// The steps of a store, by name (see WriteStep).
const char* NameOf(WriteStep step) {
    switch (step) {
    case WriteStep::Lock: return "Lock";
    case WriteStep::Look: return "Look";
    case WriteStep::Temporary: return "Temporary";
    case WriteStep::Piece: return "Piece";
    case WriteStep::Sync: return "Sync";
    case WriteStep::Close: return "Close";
    case WriteStep::Rename: return "Rename";
    case WriteStep::Mark: return "Mark";
    }
    return "";
}

// The program started again as the saver: it loads the register, says so in
// the ready file, and stores for ever, until it is killed. Given a store (0 is
// the first) and a step, it stops where that store first starts or ends that
// step instead, says so in the held file and waits for the kill.
struct Hold {
    std::string file;
    int store = -1;
    std::string step;
    bool ended = false;
};
[[noreturn]] void StoreForEver(const std::string& path, const std::string& ready, const Hold& hold) {
    RegisterDocument document;
    document.SetDeadline(std::chrono::hours(1));  // a store held for its kill is not given up meanwhile
    std::atomic<int> store{0};
    document.duringStep = [&](WriteStep step, bool ended) {
        if (store != hold.store || NameOf(step) != hold.step || ended != hold.ended) return;
        test::WriteBytes(hold.file, "h");
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    };
    document.Load(path);
    document.Fill();
    test::WriteBytes(ready, "r");  // storing starts now
    for (;; ++store) document.Store(Edited(NoteOfStore(store)), true);
}

// Waits for the saver's word in file (it loads the register first).
bool Told(const std::string& file) {
    for (int i = 0; i < 12000 && !std::filesystem::exists(test::PathOf(file)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(test::PathOf(file));
}

// How long a store of this build takes: the random kills fall anywhere within
// about three stores, however fast this build stores (a store reads, compares
// and writes the register, and takes and lets go of the writers' lock).
long StoreMs(const test::TempDir& dir, const std::string& bytes) {
    const std::string path = dir / "probe.csv";
    test::WriteBytes(path, bytes);
    RegisterDocument probe;
    probe.Load(path);
    probe.Fill();
    const auto start = std::chrono::steady_clock::now();
    probe.Store(Edited("a"), true);
    probe.Store(Edited("b, longer"), true);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::filesystem::remove(test::PathOf(path));
    return static_cast<long>(ms.count() / 2);
}

// Where a saver is killed, and what the register must be then: the one the
// saver loaded, the one its first store wrote, or any whole one.
enum class Left { Loaded, FirstStore, Whole };
struct Kill {
    int store = -1;  // held in this store; -1: killed at a random moment
    WriteStep step = WriteStep::Lock;
    bool ended = false;  // held as the step ends, else as it starts
    Left left = Left::Whole;
    std::string where;
};

std::vector<Kill> Kills() {
    std::vector<Kill> kills = {
        {0, WriteStep::Lock, true, Left::Loaded, "the lock placed"},
        {0, WriteStep::Temporary, true, Left::Loaded, "the temporary made"},
        {0, WriteStep::Piece, true, Left::Loaded, "the first of the pieces written"},
        {0, WriteStep::Sync, true, Left::Loaded, "every byte synced to disk"},
        {0, WriteStep::Rename, false, Left::Loaded, "committed, at the rename"},
        {0, WriteStep::Rename, true, Left::FirstStore, "renamed, the lock still held"},
        {1, WriteStep::Lock, true, Left::FirstStore, "after a whole store, the next one's lock placed"},
    };
    const char* wanted = std::getenv("CORV_CRASH_KILLS");
    const int random = wanted && *wanted ? std::atoi(wanted) : 3;
    for (int i = 0; i < random; ++i) kills.push_back({-1, WriteStep::Lock, false, Left::Whole, "at random"});
    return kills;
}

TEST(CrashDuringSave, LeavesTheOldOrTheNewRegisterAndNoTemporaryFile) {
    test::TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    const std::string first = Register(kRecords, "first version");
    const std::string versionA = StoredWith(first, "a"), versionB = StoredWith(first, "b, longer");
    ASSERT_EQ(StoredWith(first, NoteOfStore(0)), versionB);
    const long storeMs = StoreMs(dir, first);
    std::mt19937 random(12345);
    test::WriteBytes(path, first);
    const std::vector<Kill> kills = Kills();
    for (size_t k = 0; k < kills.size(); ++k) {
        const Kill& kill = kills[k];
        const std::string at = "kill " + std::to_string(k) + " (" + kill.where + ")";
        // Each held store starts from the first version: its store's bytes differ.
        if (kill.store >= 0) test::WriteBytes(path, first);
        const std::string before = test::ReadBytes(path);
        test::TempDir signals;  // outside the register's folder, which must hold nothing else
        const std::string ready = signals / "ready", held = signals / "held";
        std::vector<std::string> args = {kStoreForEver, path, ready};
        if (kill.store >= 0)
            args.insert(args.end(),
                        {held, std::to_string(kill.store), NameOf(kill.step), kill.ended ? "end" : "start"});
        test::ChildProcess saver(args);
        ASSERT_TRUE(saver.Started());
        ASSERT_TRUE(Told(ready)) << at << ": the saver never started storing";
        if (kill.store >= 0)
            ASSERT_TRUE(Told(held)) << at << ": the saver never came to the step";
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % (3 * storeMs + 10)));
        saver.Kill();

        const std::string now = test::ReadBytes(path);
        switch (kill.left) {
        case Left::Loaded:
            EXPECT_TRUE(now == before) << at << ": " << now.size() << " bytes, not the old register";
            break;
        case Left::FirstStore:
            EXPECT_TRUE(now == versionB) << at << ": " << now.size() << " bytes, not the new register";
            break;
        case Left::Whole:
            EXPECT_TRUE(now == before || now == versionA || now == versionB) << at << ": " << now.size() << " bytes";
            break;
        }
        // The next start leaves the register and perhaps the lock of the killed
        // writer, or the turn it took to break a lock (the next writer breaks
        // both: their holder runs no more), nothing else.
        RegisterDocument next;
        next.Load(path);
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "REGLIST.CSV" || name == ".REGLIST.CSV.writing" || name == ".REGLIST.CSV.writing.break")
                << name << " left after " << at;
        }
        if (HasFailure()) break;
    }
    // The killed writers' lock stands in nobody's way.
    RegisterDocument last;
    last.Load(path);
    last.Fill();
    EXPECT_EQ(last.Delete(last.Select({0})), 1u);
}

}  // namespace
}  // namespace corv

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 8) && std::string(argv[1]) == corv::kStoreForEver) {
        corv::Hold hold;
        if (argc == 8) hold = {argv[4], std::atoi(argv[5]), argv[6], std::string(argv[7]) == "end"};
        corv::StoreForEver(argv[2], argv[3], hold);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
