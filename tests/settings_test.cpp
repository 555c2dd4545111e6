#include "app/settings.h"

#include <gtest/gtest.h>

#include "app/settings_error.h"
#include "temp_dir.h"

using namespace corv;
using corv::test::ReadBytes;
using corv::test::TempDir;
using corv::test::WriteBytes;

namespace {

TEST(ProgramPaths, JoinedFromTheExecutableFolderWithDotDotKept) {
    const ProgramPaths p = ProgramPaths::FromExecutable("/opt/corv man/bin/corvman");
    EXPECT_EQ(p.ExeDir, "/opt/corv man/bin");
    EXPECT_EQ(p.SettingsFile, "/opt/corv man/bin/CORVMAN.INI");
    EXPECT_EQ(p.LogDir, "/opt/corv man/bin/../LOG");
    EXPECT_EQ(p.DefaultRegisterFile, "/opt/corv man/bin/../LOG/REGLIST.CSV");
    EXPECT_EQ(p.HelpFile, "/opt/corv man/bin/../Help/Orrin.chm");
    EXPECT_EQ(p.MessengerFile, "/opt/corv man/bin/corvmsg");

    const ProgramPaths root = ProgramPaths::FromExecutable("/corvman");
    EXPECT_EQ(root.ExeDir, "");
    EXPECT_EQ(root.SettingsFile, "/CORVMAN.INI");
    EXPECT_EQ(root.LogDir, "/../LOG");
}

TEST(ProgramPaths, LogFolderCreatedAlongTheWayIgnoringFailures) {
    TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    CreateFolderPath(dir / "bin/../LOG");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "LOG"));
    CreateFolderPath(dir / "bin/../LOG");  // exists: ignored
    WriteBytes(dir / "file", "");
    CreateFolderPath(dir / "file/sub");  // cannot be made: ignored
    EXPECT_FALSE(std::filesystem::exists(dir / "file/sub"));
}

struct StartupFixture : ::testing::Test {
    TempDir dir;
    ProgramPaths paths;
    StartupFixture() {
        std::filesystem::create_directories(dir / "bin");
        paths = ProgramPaths::FromExecutable(dir / "bin/corvman");
    }
};

TEST_F(StartupFixture, NoSettingsFileFallsBackToTheDefaultAndWritesOnlyIt) {
    IniFile ini(paths.SettingsFile);
    OptionStrc options;
    ReadSettings(ini, paths, options);
    EXPECT_EQ(options.RegistrationFile, paths.DefaultRegisterFile);
    EXPECT_EQ(options.RegistrationApp, "");
    EXPECT_EQ(ReadBytes(paths.SettingsFile), "[RegistrationFile]\nFileName=" + dir.Path() + "/bin/../LOG/REGLIST.CSV\n");
    EXPECT_FALSE(std::filesystem::exists(paths.DefaultRegisterFile));
}

TEST_F(StartupFixture, MissingRegisterIsCorrectedAndTheAppIsKept) {
    WriteBytes(paths.SettingsFile, "[RegistrationFile]\nFileName=/gone.csv\n[RegistrationApp]\nFileName=/usr/bin/app\n");
    IniFile ini(paths.SettingsFile);
    OptionStrc options;
    ReadSettings(ini, paths, options);
    EXPECT_EQ(options.RegistrationFile, paths.DefaultRegisterFile);
    EXPECT_EQ(options.RegistrationApp, "/usr/bin/app");
    EXPECT_EQ(ini.ReadString("RegistrationFile", "FileName", ""), paths.DefaultRegisterFile);
}

TEST_F(StartupFixture, ExistingRegisterIsKeptAndNothingIsWritten) {
    WriteBytes(dir / "mine.csv", "");
    const std::string settings = "[RegistrationFile]\nFileName=" + dir.Path() + "/bin/../mine.csv\n";
    WriteBytes(paths.SettingsFile, settings);
    IniFile ini(paths.SettingsFile);
    OptionStrc options;
    ReadSettings(ini, paths, options);
    EXPECT_EQ(options.RegistrationFile, dir.Path() + "/bin/../mine.csv");
    EXPECT_EQ(ReadBytes(paths.SettingsFile), settings);
}

TEST_F(StartupFixture, UnwritableSettingsKeepsThePathAsReadAndNoApp) {
    const ProgramPaths nowhere = ProgramPaths::FromExecutable(dir / "missing/corvman");
    IniFile ini(nowhere.SettingsFile);
    OptionStrc options;
    EXPECT_THROW(ReadSettings(ini, nowhere, options), SettingsError);
    EXPECT_EQ(options.RegistrationFile, "");
    EXPECT_EQ(options.RegistrationApp, "");
}

TEST_F(StartupFixture, OptionsOkReloadsOnlyOnAnExactChangeToAnExistingFile) {
    WriteBytes(dir / "Reg.csv", "");
    WriteBytes(dir / "reg.csv", "");
    struct Case {
        std::string before, typed;
        bool reload;
    };
    const std::vector<Case> cases = {
        {dir / "Reg.csv", dir / "Reg.csv", false},         // unchanged
        {dir / "Reg.csv", dir / "reg.csv", true},          // letter case alone counts
        {dir / "Reg.csv", dir / "new.csv", false},         // no file there
        {dir / "Reg.csv", dir / "Reg.csv ", false},        // kept as typed, untrimmed, no file
        {dir / "Reg.csv", "", false},                      // empty accepted
    };
    for (const auto& c : cases) {
        IniFile ini(paths.SettingsFile);
        OptionStrc options{c.before, "old app"};
        EXPECT_EQ(ApplyOptions(ini, options, c.typed, " app "), c.reload) << c.typed;
        EXPECT_EQ(options.RegistrationFile, c.typed);
        EXPECT_EQ(options.RegistrationApp, " app ");
        EXPECT_EQ(ini.ReadString("RegistrationFile", "FileName", "?"), c.typed.substr(0, c.typed.find_last_not_of(' ') + 1));
    }
}

TEST_F(StartupFixture, OptionsOkWithUnwritableSettingsStillTakesTheValues) {
    IniFile ini(dir / "missing/CORVMAN.INI");
    OptionStrc options{"a", "b"};
    EXPECT_THROW(ApplyOptions(ini, options, "c", "d"), SettingsError);
    EXPECT_EQ(options.RegistrationFile, "c");
    EXPECT_EQ(options.RegistrationApp, "d");
}

}  // namespace
