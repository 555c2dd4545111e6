/*
 * Tests how the program's paths come from the executable's path and how settings are read, settled
 * and written back. ProgramPaths::FromExecutable gives the files and folders beside the
 * executable; ReadSettings fills OptionStrc from an IniFile and writes only the default register
 * key when none is stored; SettleRegistrationFile later puts the default in place of a path whose
 * reading found no register; ApplyOptions takes the options dialog's values and tells whether the
 * register must be read again. Failed writes throw SettingsError.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include "app/settings_error.h"
#include "temp_dir.h"

using namespace corv;
using corv::test::ReadBytes;
using corv::test::TempDir;
using corv::test::WriteBytes;

namespace {

// A path written with "/" in the system's own separator.
std::string P(std::string path) {
    // Lets each expected path be written once with "/" and still match where kPathSeparator is
    // another character.
    for (char& c : path)
        if (c == '/') c = kPathSeparator;
    return path;
}

TEST(ProgramPaths, JoinedFromTheExecutableFolderWithDotDotKept) {
    // The folder is everything before the last separator, blanks kept; the log, register and help
    // paths keep ".." as it stands, unresolved.
    const ProgramPaths p = ProgramPaths::FromExecutable(P("/opt/corv man/bin/corvman"));
    EXPECT_EQ(p.ExeDir, P("/opt/corv man/bin"));
    EXPECT_EQ(p.SettingsFile, P("/opt/corv man/bin/CORVMAN.INI"));
    EXPECT_EQ(p.LogDir, P("/opt/corv man/bin/../LOG"));
    EXPECT_EQ(p.DefaultRegisterFile, P("/opt/corv man/bin/../LOG/REGLIST.CSV"));
    EXPECT_EQ(p.HelpFile, P("/opt/corv man/bin/../Help/Orrin.chm"));
    // ExecutableFileName supplies the messenger's name, so the expectation follows the system's
    // own file naming.
    EXPECT_EQ(p.MessengerFile, P("/opt/corv man/bin/") + ExecutableFileName("CorvMsg"));

    // An executable at the root gives an empty folder, so every joined path begins with the bare
    // separator.
    const ProgramPaths root = ProgramPaths::FromExecutable(P("/corvman"));
    EXPECT_EQ(root.ExeDir, "");
    EXPECT_EQ(root.SettingsFile, P("/CORVMAN.INI"));
    EXPECT_EQ(root.LogDir, P("/../LOG"));
}

#ifdef _WIN32
// As Windows gives the executable's path: a drive, backslashes, any letters.
TEST(ProgramPaths, WindowsPathsJoinWithBackslashes) {
    const ProgramPaths p = ProgramPaths::FromExecutable("C:\\Users\\Zo\xc3\xab\\Corvane\\bin\\corvman.exe");
    EXPECT_EQ(p.ExeDir, "C:\\Users\\Zo\xc3\xab\\Corvane\\bin");
    EXPECT_EQ(p.SettingsFile, "C:\\Users\\Zo\xc3\xab\\Corvane\\bin\\CORVMAN.INI");
    EXPECT_EQ(p.DefaultRegisterFile, "C:\\Users\\Zo\xc3\xab\\Corvane\\bin\\..\\LOG\\REGLIST.CSV");
    EXPECT_EQ(p.HelpFile, "C:\\Users\\Zo\xc3\xab\\Corvane\\bin\\..\\Help\\Orrin.chm");
    EXPECT_EQ(p.MessengerFile, "C:\\Users\\Zo\xc3\xab\\Corvane\\bin\\CorvMsg.Exe");
    // A root executable puts the settings file straight after the drive and its separator.
    EXPECT_EQ(ProgramPaths::FromExecutable("C:\\corvman.exe").SettingsFile, "C:\\CORVMAN.INI");
}

// A folder whose name is no ASCII is made, and its settings and register written and read.
TEST(ProgramPaths, AFolderNamedInAnyLettersWorks) {
    TempDir dir;
    // The folder name mixes non-ASCII bytes and a blank, and CreateFolderPath must make both
    // missing levels.
    const std::string bin = dir / "Zo\xc3\xab \xd0\x96" + P("/bin");
    CreateFolderPath(bin);
    ASSERT_TRUE(std::filesystem::is_directory(corv::test::PathOf(bin)));
    const ProgramPaths paths = ProgramPaths::FromExecutable(bin + P("/corvman.exe"));
    CreateFolderPath(paths.LogDir);
    IniFile ini(paths.SettingsFile);
    OptionStrc options;
    // With no settings file this falls back to the default register and writes it, which proves
    // the settings file can be written under such a name.
    ReadSettings(ini, paths, options);
    EXPECT_EQ(options.RegistrationFile, paths.DefaultRegisterFile);
    EXPECT_TRUE(std::filesystem::is_directory(corv::test::PathOf(dir / "Zo\xc3\xab \xd0\x96" + P("/LOG"))));
    EXPECT_EQ(IniFile(paths.SettingsFile).ReadString("RegistrationFile", "FileName", ""), paths.DefaultRegisterFile);
}
#endif

TEST(ProgramPaths, LogFolderCreatedAlongTheWayIgnoringFailures) {
    TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    // The ".." is passed as it stands, and LOG must appear beside bin; later calls on an existing
    // folder or beneath a plain file must return without throwing.
    CreateFolderPath(dir / P("bin/../LOG"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "LOG"));
    CreateFolderPath(dir / P("bin/../LOG"));  // exists: ignored
    WriteBytes(dir / "file", "");
    CreateFolderPath(dir / P("file/sub"));  // cannot be made: ignored
    EXPECT_FALSE(std::filesystem::exists(dir / P("file/sub")));
}

// Each test gets a fresh folder with bin made, and paths as if the executable lived in bin, so the
// settings file can be written there.
struct StartupFixture : ::testing::Test {
    TempDir dir;
    ProgramPaths paths;
    StartupFixture() {
        std::filesystem::create_directories(dir / "bin");
        paths = ProgramPaths::FromExecutable(dir / P("bin/corvman"));
    }
};

TEST_F(StartupFixture, NoSettingsFileFallsBackToTheDefaultAndWritesOnlyIt) {
    IniFile ini(paths.SettingsFile);
    OptionStrc options;
    ReadSettings(ini, paths, options);
    EXPECT_EQ(options.RegistrationFile, paths.DefaultRegisterFile);
    EXPECT_EQ(options.RegistrationApp, "");
    // Only the register key is written, ending in kLineEnd; the default register file itself is
    // not created.
    EXPECT_EQ(ReadBytes(paths.SettingsFile), "[RegistrationFile]" + std::string(kLineEnd) + "FileName=" + dir.Path() +
                                                 P("/bin/../LOG/REGLIST.CSV") + kLineEnd);
    EXPECT_FALSE(std::filesystem::exists(paths.DefaultRegisterFile));
}

// Whether a path names a register is asked by its reading (the file may be on
// a share that does not answer); what the reading settles on is written then.
TEST_F(StartupFixture, AMissingRegisterIsKeptUntilItsReadingSettlesAndTheAppIsKept) {
    // Written with plain \n endings so the later byte comparison shows that ReadSettings wrote
    // nothing.
    const std::string settings = "[RegistrationFile]\nFileName=/gone.csv\n[RegistrationApp]\nFileName=/usr/bin/app\n";
    WriteBytes(paths.SettingsFile, settings);
    IniFile ini(paths.SettingsFile);
    OptionStrc options;
    ReadSettings(ini, paths, options);
    EXPECT_EQ(options.RegistrationFile, "/gone.csv");
    // PeekRegistrationFile gives the stored path without settling it.
    EXPECT_EQ(PeekRegistrationFile(ini, paths), "/gone.csv");
    EXPECT_EQ(ReadBytes(paths.SettingsFile), settings);
    // Settling to the default rewrites the register key and must keep the app section untouched.
    SettleRegistrationFile(ini, options, paths.DefaultRegisterFile);
    EXPECT_EQ(options.RegistrationFile, paths.DefaultRegisterFile);
    EXPECT_EQ(options.RegistrationApp, "/usr/bin/app");
    EXPECT_EQ(IniFile(paths.SettingsFile).ReadString("RegistrationFile", "FileName", ""), paths.DefaultRegisterFile);
    EXPECT_EQ(IniFile(paths.SettingsFile).ReadString("RegistrationApp", "FileName", ""), "/usr/bin/app");
}

TEST_F(StartupFixture, ExistingRegisterIsKeptAndNothingIsWritten) {
    WriteBytes(dir / "mine.csv", "");
    // The stored path, "..", is kept exactly as written, not normalised.
    const std::string settings = "[RegistrationFile]\nFileName=" + dir.Path() + P("/bin/../mine.csv\n");
    WriteBytes(paths.SettingsFile, settings);
    IniFile ini(paths.SettingsFile);
    OptionStrc options;
    ReadSettings(ini, paths, options);
    EXPECT_EQ(options.RegistrationFile, dir.Path() + P("/bin/../mine.csv"));
    EXPECT_EQ(ReadBytes(paths.SettingsFile), settings);
}

TEST_F(StartupFixture, UnwritableSettingsKeepsThePathAsReadAndNoApp) {
    // The missing folder is never made, so writing the default fails; the options are left empty.
    const ProgramPaths nowhere = ProgramPaths::FromExecutable(dir / P("missing/corvman"));
    IniFile ini(nowhere.SettingsFile);
    OptionStrc options;
    EXPECT_THROW(ReadSettings(ini, nowhere, options), SettingsError);
    EXPECT_EQ(options.RegistrationFile, "");
    EXPECT_EQ(options.RegistrationApp, "");
}

// Whether a file is at the new path is for its reading to find (the path may
// be on a share that does not answer): OK tells only an exact change.
TEST_F(StartupFixture, OptionsOkTellsAnExactChangeOfThePath) {
    WriteBytes(dir / "Reg.csv", "");
    struct Case {
        std::string before, typed;
        bool reload;
    };
    // reload is true for any difference of the strings, even letter case or a trailing blank;
    // nothing checks for a file at the new path.
    const std::vector<Case> cases = {
        {dir / "Reg.csv", dir / "Reg.csv", false},   // unchanged
        {dir / "Reg.csv", dir / "reg.csv", true},    // letter case alone counts
        {dir / "Reg.csv", dir / "new.csv", true},    // no file there: its reading keeps the list
        {dir / "Reg.csv", dir / "Reg.csv ", true},   // kept as typed, untrimmed
        {dir / "Reg.csv", "", true},                 // empty accepted
        {"", "", false},
    };
    for (const auto& c : cases) {
        IniFile ini(paths.SettingsFile);
        OptionStrc options{c.before, "old app"};
        EXPECT_EQ(ApplyOptions(ini, options, c.typed, " app "), c.reload) << c.typed;
        EXPECT_EQ(options.RegistrationFile, c.typed);
        EXPECT_EQ(options.RegistrationApp, " app ");
        // The value read back lacks trailing blanks, which the expectation mirrors; for an empty
        // path npos + 1 wraps to 0, giving an empty string.
        EXPECT_EQ(ini.ReadString("RegistrationFile", "FileName", "?"),
                  c.typed.substr(0, c.typed.find_last_not_of(' ') + 1));
    }
}

TEST_F(StartupFixture, OptionsOkWithUnwritableSettingsStillTakesTheValues) {
    IniFile ini(dir / P("missing/CORVMAN.INI"));
    OptionStrc options{"a", "b"};
    // The dialog's values are still taken though the write throws, so they are not lost.
    EXPECT_THROW(ApplyOptions(ini, options, "c", "d"), SettingsError);
    EXPECT_EQ(options.RegistrationFile, "c");
    EXPECT_EQ(options.RegistrationApp, "d");
}

}  // namespace
