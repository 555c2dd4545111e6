// A store killed at any moment leaves the old register or the new one, whole,
// and no temporary file that outlives the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "register/register_document.h"
#include "register/register_model.h"
#include "temp_dir.h"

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

TEST(CrashDuringSave, LeavesTheOldOrTheNewRegisterAndNoTemporaryFile) {
    test::TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    const std::string first = Register(100000, "first version");
    // The stores alternate between two notes of the first row.
    const std::string versionA = StoredWith(first, "a"), versionB = StoredWith(first, "b, longer");
    test::WriteBytes(path, first);
    // The kills fall anywhere within about three stores, however fast this build stores.
    RegisterModel probe;
    probe.Fill(RegisterText::FromBytes(versionA));
    const auto start = std::chrono::steady_clock::now();
    probe.Save(dir / "probe.csv");
    const auto saveMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove(dir / "probe.csv");
    std::filesystem::remove(dir / ".probe.csv.lock");
    std::mt19937 random(12345);
    int sawOld = 0, sawNew = 0;
    for (int kill = 0; kill < 30; ++kill) {
        const std::string before = test::ReadBytes(path);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RegisterDocument document;
            document.Load(path);
            document.Fill();
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);  // storing starts now
            for (int round = 0;; ++round) document.Store(Edited(round % 2 ? "a" : "b, longer"), true);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % (3 * saveMs + 10)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = test::ReadBytes(path);
        const bool whole = now == before || now == versionA || now == versionB;
        ASSERT_TRUE(whole) << "after kill " << kill << ": " << now.size() << " bytes";
        (now == before ? sawOld : sawNew)++;
        // The next start leaves the register and perhaps the writers' lock file, nothing else.
        RegisterDocument next;
        next.Load(path);
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename();
            EXPECT_TRUE(name == "REGLIST.CSV" || name == ".REGLIST.CSV.lock") << name << " left after kill " << kill;
        }
    }
    // The kills fell on both sides of the renames.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

}  // namespace
}  // namespace corv
