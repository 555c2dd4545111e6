// A save killed at any moment leaves the old register or the new one, whole,
// and no temporary file beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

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

TEST(CrashDuringSave, LeavesTheOldOrTheNewRegisterAndNoTemporaryFile) {
    test::TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    const std::string first = Register(100000, "first version"), second = Register(100000, "second version, longer");
    test::WriteBytes(path, first);
    // The kills fall anywhere within about three saves, however fast this build saves.
    RegisterModel probe;
    probe.Fill(RegisterText::FromBytes(second));
    const auto start = std::chrono::steady_clock::now();
    probe.Save(dir / "probe.csv");
    const auto saveMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove(dir / "probe.csv");
    std::filesystem::remove(dir / ".probe.csv.lock");
    std::mt19937 random(12345);
    int sawFirst = 0, sawSecond = 0;
    for (int kill = 0; kill < 30; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RegisterModel a, b;
            a.Fill(RegisterText::FromBytes(first));
            b.Fill(RegisterText::FromBytes(second));
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);  // saving starts now
            for (int round = 0;; ++round) (round % 2 ? a : b).Save(path);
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
        const bool whole = now == first || now == second;
        ASSERT_TRUE(whole) << "after kill " << kill << ": " << now.size() << " bytes";
        (now == first ? sawFirst : sawSecond)++;
        // The next save leaves the register and the writers' lock file, nothing else.
        probe.Save(path);
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename();
            EXPECT_TRUE(name == "REGLIST.CSV" || name == ".REGLIST.CSV.lock") << name << " left after kill " << kill;
        }
        test::WriteBytes(path, now);  // the next kill starts from what this one left
    }
    // The kills fell on both sides of the renames.
    EXPECT_GT(sawFirst, 0);
    EXPECT_GT(sawSecond, 0);
}

}  // namespace
}  // namespace corv
