// A store killed at any moment leaves the old register or the new one, whole,
// and no temporary file that outlives the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "register/register_document.h"
#include "register/register_model.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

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

// The register after the first row was stored with this note.
std::string StoredWith(const std::string& before, const std::string& note) {
    RegisterModel model;
    model.Fill(RegisterText::FromBytes(before));
    model.Update(0, Edited(note));
    return model.ToText();
}

constexpr const char* kStoreForEver = "--store-for-ever";

// The program started again as the saver: it loads the register, says so in
// the ready file, and stores for ever, until it is killed.
[[noreturn]] void StoreForEver(const std::string& path, const std::string& ready) {
    RegisterDocument document;
    document.Load(path);
    document.Fill();
    test::WriteBytes(ready, "r");  // storing starts now
    for (int round = 0;; ++round) document.Store(Edited(round % 2 ? "a" : "b, longer"), true);
}

TEST(CrashDuringSave, LeavesTheOldOrTheNewRegisterAndNoTemporaryFile) {
    test::TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    const std::string first = Register(100000, "first version");
    // The stores alternate between two notes of the first row.
    const std::string versionA = StoredWith(first, "a"), versionB = StoredWith(first, "b, longer");
    test::WriteBytes(path, first);
    // The kills fall anywhere within about three stores, however fast this
    // build stores (a store reads, compares and writes the register, and
    // takes and lets go of the writers' lock).
    test::WriteBytes(dir / "probe.csv", first);
    long saveMs = 0;
    {
        RegisterDocument probe;
        probe.Load(dir / "probe.csv");
        probe.Fill();
        const auto start = std::chrono::steady_clock::now();
        probe.Store(Edited("a"), true);
        probe.Store(Edited("b, longer"), true);
        saveMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() /
            2);
    }
    std::filesystem::remove(test::PathOf(dir / "probe.csv"));
    std::mt19937 random(12345);
    int sawOld = 0, sawNew = 0;
    for (int kill = 0; kill < 30; ++kill) {
        const std::string before = test::ReadBytes(path);
        test::TempDir signals;  // outside the register's folder, which must hold nothing else
        const std::string ready = signals / "ready";
        test::ChildProcess saver({kStoreForEver, path, ready});
        ASSERT_TRUE(saver.Started());
        for (int i = 0; i < 3000 && !std::filesystem::exists(test::PathOf(ready)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(test::PathOf(ready))) << "the saver never started storing";
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % (3 * saveMs + 10)));
        saver.Kill();
        const std::string now = test::ReadBytes(path);
        const bool whole = now == before || now == versionA || now == versionB;
        ASSERT_TRUE(whole) << "after kill " << kill << ": " << now.size() << " bytes";
        (now == before ? sawOld : sawNew)++;
        // The next start leaves the register and perhaps the lock of the killed
        // writer, or the turn it took to break a lock (the next writer breaks
        // both: their holder runs no more), nothing else.
        RegisterDocument next;
        next.Load(path);
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "REGLIST.CSV" || name == ".REGLIST.CSV.writing" || name == ".REGLIST.CSV.writing.break")
                << name << " left after kill " << kill;
        }
    }
    // The killed writers' lock stands in nobody's way.
    RegisterDocument last;
    last.Load(path);
    last.Fill();
    EXPECT_EQ(last.Delete(last.Select({0})), 1u);
    // The kills fell on both sides of the renames.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

}  // namespace
}  // namespace corv

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == corv::kStoreForEver) corv::StoreForEver(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
