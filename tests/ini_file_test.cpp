#include "app/ini_file.h"

#include <gtest/gtest.h>

#include "app/settings_error.h"
#include "temp_dir.h"

using corv::IniFile;
using corv::test::ReadBytes;
using corv::test::TempDir;
using corv::test::WriteBytes;

namespace {

TEST(IniRead, NamesMatchWithoutRegardToCase) {
    TempDir dir;
    WriteBytes(dir / "a.ini", "; comment\n[registrationfile]\nfilename = /x/y.csv \n[Other]\nFileName=no\n");
    IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadString("RegistrationFile", "FileName", "d"), "/x/y.csv");
    EXPECT_EQ(ini.ReadString("REGISTRATIONFILE", "FILENAME", "d"), "/x/y.csv");
    EXPECT_EQ(ini.ReadString("RegistrationApp", "FileName", "d"), "d");
    EXPECT_EQ(ini.ReadString("Other", "Missing", ""), "");
}

TEST(IniRead, MissingFileGivesDefaultAndLongValuesAreCut) {
    TempDir dir;
    EXPECT_EQ(IniFile(dir / "none.ini").ReadString("S", "K", "fallback"), "fallback");
    WriteBytes(dir / "long.ini", "[S]\r\nK=" + std::string(3000, 'v') + "\r\n");
    EXPECT_EQ(IniFile(dir / "long.ini").ReadString("S", "K", ""), std::string(2047, 'v'));
}

TEST(IniWrite, ReplacesOnlyTheKeyLineAndKeepsEveryOtherLine) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"new file", "", "[RegistrationFile]\nFileName=/r.csv\n"},
        {"replace in place",
         "; keep me\n[Unknown]\nA=1\n[registrationfile]\nfilename=old\nOther=2\n[Z]\nB=3\n",
         "; keep me\n[Unknown]\nA=1\n[registrationfile]\nFileName=/r.csv\nOther=2\n[Z]\nB=3\n"},
        {"add key to section", "[RegistrationFile]\nOther=2\n\n[Z]\nB=3\n",
         "[RegistrationFile]\nOther=2\nFileName=/r.csv\n\n[Z]\nB=3\n"},
        {"add section, keep CR LF", "[Z]\r\nB=3", "[Z]\r\nB=3\r\n[RegistrationFile]\r\nFileName=/r.csv\r\n"},
        {"same key in another section untouched", "[Z]\nFileName=keep\n",
         "[Z]\nFileName=keep\n[RegistrationFile]\nFileName=/r.csv\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir / "CORVMAN.INI";
        if (!c.before.empty()) WriteBytes(path, c.before);
        IniFile ini(path);
        ini.WriteString("RegistrationFile", "FileName", "/r.csv");
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
        EXPECT_EQ(ini.ReadString("registrationFILE", "filename", ""), "/r.csv") << c.name;
    }
}

// The second of two identical writes changes no byte, whatever the file's line ends.
TEST(IniWrite, AnIdenticalWriteChangesNothing) {
    const std::vector<std::string> files = {
        "[Other]\nX=1\r",                     // ends in a lone CR
        "[Other]\r\nX=1\r\n",                 // CR LF
        "[Other]\nX=1",                        // no final line end
        "[RegistrationFile]\nFileName=old\r",  // the key itself on the lone-CR line
        "",
    };
    for (const std::string& original : files) {
        TempDir dir;
        WriteBytes(dir / "s.ini", original);
        IniFile ini(dir / "s.ini");
        ini.WriteString("RegistrationFile", "FileName", "/new/r.csv");
        ini.WriteString("RegistrationApp", "FileName", "");
        const std::string once = ReadBytes(dir / "s.ini");
        ini.WriteString("RegistrationFile", "FileName", "/new/r.csv");
        ini.WriteString("RegistrationApp", "FileName", "");
        EXPECT_EQ(ReadBytes(dir / "s.ini"), once) << original;
        EXPECT_EQ(ini.ReadString("RegistrationFile", "FileName", "d"), "/new/r.csv") << original;
    }
}

TEST(IniWrite, FailureNamesTheFile) {
    TempDir dir;
    const std::string path = dir / "missing-folder/CORVMAN.INI";
    IniFile ini(path);
    try {
        ini.WriteString("S", "K", "v");
        ADD_FAILURE() << "no error";
    } catch (const corv::SettingsError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
}

}  // namespace
