// The desktop shell as the program uses it: programs started by argument
// vector, links and help requests handed to stand-ins for xdg-open and the viewer.
#include "app/shell_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/help_topics.h"
#include "platform/spawn.h"
#include "temp_dir.h"

using namespace corv;
using corv::test::ReadBytes;
using corv::test::TempDir;
using corv::test::WriteBytes;

namespace {

// Stand-ins on PATH that write their arguments, one a line, to <name>.args.
class ShellTest : public ::testing::Test {
protected:
    TempDir dir;
    // Taken while the fixture is built, before SetUp puts the folder in front of it, so TearDown
    // can put back the PATH the next test expects.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Members are built in the order they are declared, so dir already exists when the viewer path
    // is made from it.
    std::unique_ptr<ShellService> shell = MakeSystemShell(dir / "corvhelp");

    void SetUp() override {
        for (const char* name : {"xdg-open", "corvhelp"}) Recorder(dir / name);
        ::setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", oldPath.c_str(), 1); }

    // The script writes to a .tmp file and only then renames it to .args, so Arguments never reads
    // half a list.
    void Recorder(const std::string& path) {
        WriteBytes(
            path,
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.args\"\n");
        ::chmod(path.c_str(), 0755);
    }
    // The arguments a stand-in received, once it has run.
    std::string Arguments(const std::string& program) {
        // Waits at most 200 × 20 ms = 4 s for the program started in the background.
        for (int i = 0; i < 200 && !std::filesystem::exists(program + ".args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ReadBytes(program + ".args");
    }
};

TEST_F(ShellTest, LinksReachTheDesktopAsOneArgumentWhateverTheyHold) {
    // The link holds a quote and "; touch", which a command line would split and run; one line
    // back and no hacked file means it went through as a single argument.
    shell->Open("mailto:o'brien@users.example; touch " + dir / "hacked");
    EXPECT_EQ(Arguments(dir / "xdg-open"), "mailto:o'brien@users.example; touch " + dir / "hacked" + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "hacked"));
}

TEST_F(ShellTest, ExecutableIsStartedDirectlyWithNoArguments) {
    const std::string app = dir / "Registration App";
    Recorder(app);
    // The blank in the path stays part of the program's name; an empty list means it got no
    // arguments, and the desktop was never asked.
    shell->Run(app);
    EXPECT_EQ(Arguments(app), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "xdg-open.args"));
}

TEST_F(ShellTest, ABareProgramNameIsFoundOnPathAsAShellFindsIt) {
    std::filesystem::create_directories(dir / "first");
    std::filesystem::create_directories(dir / "second");
    WriteBytes(dir / "first/regtool", "not executable");  // skipped, as a shell skips it
    Recorder(dir / "second/regtool");
    ::setenv("PATH", (dir / "first" + ":" + dir / "second" + ":" + dir.Path() + ":" + oldPath).c_str(), 1);
    EXPECT_EQ(FindProgram("regtool"), dir / "second/regtool");
    EXPECT_EQ(FindProgram("no-such-tool-here"), std::nullopt);
    EXPECT_EQ(FindProgram("first/regtool"), std::nullopt);  // a path is not looked up
    shell->Run("regtool");
    EXPECT_EQ(Arguments(dir / "second/regtool"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "xdg-open.args"));
}

TEST_F(ShellTest, DocumentThatIsNoProgramOpensThroughTheDesktop) {
    const std::string document = dir / "form.pdf";
    WriteBytes(document, "%PDF");
    // A file that is not executable goes to xdg-open, with its path as the only argument.
    shell->Run(document);
    EXPECT_EQ(Arguments(dir / "xdg-open"), document + "\n");
}

TEST_F(ShellTest, TheHelpViewerIsGivenTheParameterAsOneArgument) {
    // As the expected text shows, the "|" at the end of the topic is dropped and ".htm" is added;
    // the blank in "/opt/my tools" stays inside the one argument.
    const std::string parameter = HelpParameter("/opt/my tools/Help/Orrin.chm", "Corvane Manager - E-mail|");
    shell->ShowHelp(parameter);
    EXPECT_EQ(Arguments(dir / "corvhelp"),
              "mk:@MSITStore:/opt/my tools/Help/Orrin.chm::/Corvane Manager - E-mail.htm\n");
}

}  // namespace
