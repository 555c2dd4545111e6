// Programs started with an argument vector on Windows, and found where the
// system finds them. The test program is started again to show what it got.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "platform/spawn.h"
#include "platform/win_text.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

constexpr const char* kEchoArguments = "--echo-arguments";

// What a started program gets is exactly the argument vector: blanks, quotes
// and backslashes stay inside their argument.
TEST(WindowsStartProgram, ArgumentsArriveExactlyAsGiven) {
    TempDir dir;
    const std::vector<std::string> args = {"plain",
                                           "with blank",
                                           "quote\"inside",
                                           "trailing\\",
                                           "back\\\\slashes\\\"q",
                                           "",
                                           "mailto:o'brien@x; del C:\\*",
                                           "Zo\xc3\xab"};
    for (const bool throughShell : {false, true}) {
        SCOPED_TRACE(throughShell ? "through the shell" : "made directly");
        const std::string out = dir / (throughShell ? "shell.txt" : "direct.txt");
        std::vector<std::string> given = {kEchoArguments, out};
        given.insert(given.end(), args.begin(), args.end());
        StartOptions options;
        if (!throughShell) options.extraEnv = {"CORV_TEST_VARIABLE=seen"};
        ASSERT_TRUE(StartProgram(ExecutablePath(), given, options));
        // Read once it can be: under Wine the file renamed into place may still
        // be refused to a reader for a moment after its name is there.
        for (int i = 0; i < 500 && ReadBytes(out).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string expected;
        for (const auto& arg : args) expected += arg + "\n";
        expected += throughShell ? "-\n" : "seen\n";
        EXPECT_EQ(ReadBytes(out), expected);
    }
}

TEST(WindowsStartProgram, ProgramsAreFoundWhereTheSystemFindsThem) {
    const auto cmd = FindProgram("cmd");
    ASSERT_TRUE(cmd.has_value());
    EXPECT_TRUE(IsExecutableFile(*cmd));
    EXPECT_EQ(FindProgram("no-such-program-here"), std::nullopt);
    TempDir dir;
    WriteBytes(dir / "form.pdf", "%PDF");
    EXPECT_FALSE(IsExecutableFile(dir / "form.pdf"));  // a document opens through the shell instead
}

}  // namespace
}  // namespace corv

// Started again by the argument test: writes its arguments, one a line, then
// the test variable's value ("-" when it has none), and ends.
int main(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (count >= 3 && corv::win::Utf8(wide[1]) == corv::kEchoArguments) {
        std::string text;
        for (int i = 3; i < count; ++i) text += corv::win::Utf8(wide[i]) + "\n";
        const char* variable = std::getenv("CORV_TEST_VARIABLE");
        text += std::string(variable && *variable ? variable : "-") + "\n";
        const std::string out = corv::win::Utf8(wide[2]);
        corv::test::WriteBytes(out + ".part", text);
        std::filesystem::rename(corv::test::PathOf(out + ".part"), corv::test::PathOf(out));
        return 0;
    }
    ::LocalFree(wide);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
