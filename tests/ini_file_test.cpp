/*
 * Tests IniFile against settings files written byte for byte into a fresh TempDir for each case.
 * Reads must match section and key names in any case, trim blanks, drop one matching pair of
 * quotes and cut long values. Writes must touch only the key's line, add a missing key to its
 * section or a missing section at the end, keep the file's own line ends, and leave the file alone
 * when the value is already there. On Windows the same files also go through the system's
 * private-profile functions, and the two must agree.
 */
#include "app/ini_file.h"

#include <gtest/gtest.h>

#include "app/settings_error.h"
#include "platform/file_io.h"
#include "platform/path_text.h"
#include "temp_dir.h"

using corv::IniFile;
using corv::test::ReadBytes;
using corv::test::TempDir;
using corv::test::WriteBytes;

namespace {

// [Other] also holds FileName, so a match must stay inside the named section; a missing section
// gives the default, and an empty default comes back as it is.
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
    // 3000 characters come back as 2047, one less than the 2048-character buffer SystemRead gives
    // the system below, so both cut at the same length.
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
        // A new file ends its lines as the system's own text files do.
        {"new file", "", "[RegistrationFile]" + std::string(corv::kLineEnd) + "FileName=/r.csv" + corv::kLineEnd},
        {"replace in place", "; keep me\n[Unknown]\nA=1\n[registrationfile]\nfilename=old\nOther=2\n[Z]\nB=3\n",
         "; keep me\n[Unknown]\nA=1\n[registrationfile]\nfilename=/r.csv\nOther=2\n[Z]\nB=3\n"},
        {"add key to section", "[RegistrationFile]\nOther=2\n\n[Z]\nB=3\n",
         "[RegistrationFile]\nOther=2\nFileName=/r.csv\n\n[Z]\nB=3\n"},
        {"add section, keep CR LF", "[Z]\r\nB=3", "[Z]\r\nB=3\r\n[RegistrationFile]\r\nFileName=/r.csv\r\n"},
        {"same key in another section untouched", "[Z]\nFileName=keep\n",
         "[Z]\nFileName=keep\n[RegistrationFile]\nFileName=/r.csv\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir / "CORVMAN.INI";
        // An empty before means no file is created, so the first case makes the file from nothing.
        if (!c.before.empty()) WriteBytes(path, c.before);
        IniFile ini(path);
        ini.WriteString("RegistrationFile", "FileName", "/r.csv");
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
        // Reads back under other letter cases to show the written names still match.
        EXPECT_EQ(ini.ReadString("registrationFILE", "filename", ""), "/r.csv") << c.name;
    }
}

// The second of two identical writes changes no byte, whatever the file's line
// ends, and leaves the file as it is (a start without a register writes nothing).
TEST(IniWrite, AnIdenticalWriteChangesNothing) {
    // Each file is written twice with the same values. The lone-CR and no-final-end cases check
    // that the first write's repair of the last line is not redone, which would change bytes on
    // the second write.
    const std::vector<std::string> files = {
        "[Other]\nX=1\r",                      // ends in a lone CR
        "[Other]\r\nX=1\r\n",                  // CR LF
        "[Other]\nX=1",                        // no final line end
        "[RegistrationFile]\nFileName=old\r",  // the key itself on the lone-CR line
        "",
    };
    for (const std::string& original : files) {
        TempDir dir;
        WriteBytes(dir / "s.ini", original);
        IniFile ini(dir / "s.ini");
        ini.WriteString("RegistrationFile", "FileName", "/new/r.csv");
        // An empty value for a key that is absent still counts as a write that may change the file
        // the first time.
        ini.WriteString("RegistrationApp", "FileName", "");
        const std::string once = ReadBytes(dir / "s.ini");
        // The identity is taken as well as the bytes, so a rewrite that produced equal bytes would
        // still fail the next check.
        const corv::FileIdentity written = corv::IdentityOf(dir / "s.ini");
        ini.WriteString("RegistrationFile", "FileName", "/new/r.csv");
        ini.WriteString("RegistrationApp", "FileName", "");
        EXPECT_EQ(ReadBytes(dir / "s.ini"), once) << original;
        EXPECT_EQ(corv::IdentityOf(dir / "s.ini"), written) << original << ": written again";
        // A different value must rewrite the file, so the check above does not pass just because
        // IdentityOf never changes.
        ini.WriteString("RegistrationApp", "FileName", "/opt/app");
        EXPECT_NE(corv::IdentityOf(dir / "s.ini"), written) << original << ": a new value not written";
        EXPECT_EQ(ini.ReadString("RegistrationFile", "FileName", "d"), "/new/r.csv") << original;
    }
}

TEST(IniRead, AValueInAPairOfQuotesIsReadWithoutThem) {
    TempDir dir;
    // Quotes are dropped only as a pair of the same kind at both ends. C has no closing quote and
    // E mixes kinds, so both keep their quotes; D's empty pair reads as "".
    WriteBytes(dir / "q.ini", "[S]\nA=\"C:\\a b.csv\"\nB='x'\nC=\"unpaired\nD=\"\"\nE=\"mixed'\n");
    const IniFile ini(dir / "q.ini");
    EXPECT_EQ(ini.ReadString("S", "A", "?"), "C:\\a b.csv");
    EXPECT_EQ(ini.ReadString("S", "B", "?"), "x");
    EXPECT_EQ(ini.ReadString("S", "C", "?"), "\"unpaired");
    EXPECT_EQ(ini.ReadString("S", "D", "?"), "");
    EXPECT_EQ(ini.ReadString("S", "E", "?"), "\"mixed'");
}

TEST(IniWrite, FailureNamesTheFile) {
    TempDir dir;
    // The folder does not exist, so the write fails and SettingsError must carry the full path.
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

#ifdef _WIN32
#include "platform/win_text.h"

namespace {

using corv::IniFile;
using corv::test::ReadBytes;
using corv::test::TempDir;
using corv::test::WriteBytes;

// What Windows' own private-profile functions read, in UTF-8 as the program keeps texts.
std::string SystemRead(const std::string& path, const std::string& section, const std::string& key) {
    // The buffer holds 4096 characters but only 2048 are offered, which gives the 2047-character
    // cut tested above; n excludes the NUL, so resize leaves just the value.
    std::wstring value(4096, L'\0');
    const DWORD n = ::GetPrivateProfileStringW(corv::win::Wide(section).c_str(), corv::win::Wide(key).c_str(),
                                               L"(default)", value.data(), 2048, corv::win::Wide(path).c_str());
    value.resize(n);
    return corv::win::Utf8(value);
}

void SystemWrite(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
    ASSERT_TRUE(::WritePrivateProfileStringW(corv::win::Wide(section).c_str(), corv::win::Wide(key).c_str(),
                                             corv::win::Wide(value).c_str(), corv::win::Wide(path).c_str()));
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr,
                                 corv::win::Wide(path).c_str());  // out of the system's cache
}

// One table of settings files, read and written through our settings file and
// through the system's own functions: both read the same values, and where
// the file is in the system's own form, both write the same bytes.
TEST(IniAgreesWithTheSystem, ReadingAndWritingTheSameFiles) {
    struct Case {
        const char* name;
        std::string before;  // none: no file at all
        bool exists;
        std::string value;  // written to [RegistrationFile] FileName
        // False for files with blanks around names or with LF ends, which the system writes out in
        // its own form; there only the values read back are compared.
        bool sameBytes;     // the system rewrites files it did not write itself
    };
    const std::string longValue(3000, 'x');
    const std::vector<Case> cases = {
        {"missing file", "", false, "C:\\Corv\\REGLIST.CSV", true},
        {"names in any case", "[registrationfile]\r\nFILENAME=old.csv\r\n[RegistrationApp]\r\nFileName=C:\\app.exe\r\n",
         true, "new.csv", true},
        {"key added to its section", "[RegistrationFile]\r\nOther=2\r\n[Z]\r\nB=3\r\n", true, "C:\\r.csv", true},
        {"section added", "[Z]\r\nB=3\r\n", true, "C:\\r.csv", true},
        {"blanks around names and values", "[ RegistrationFile ]\r\n  FileName  =  C:\\a b.csv  \r\n", true,
         "C:\\r.csv", false},
        {"LF line ends", "[RegistrationFile]\nFileName=old\n[RegistrationApp]\nFileName=app\n", true, "C:\\r.csv",
         false},
        {"a long value is cut", "[RegistrationFile]\r\nFileName=" + longValue + "\r\n", true, "C:\\r.csv", true},
        {"a value in the ANSI code page", "[RegistrationFile]\r\nFileName=C:\\Zo\xeb\\r.csv\r\n", true,
         "C:\\Zo\xc3\xab\\new.csv", true},
        {"a quoted value", "[RegistrationFile]\r\nFileName=\"C:\\a b.csv\"\r\n[RegistrationApp]\r\nFileName='x'\r\n",
         true, "C:\\r.csv", true},
        {"a key line without a section", "FileName=stray\r\n[RegistrationFile]\r\nFileName=mine\r\n", true, "C:\\r.csv",
         true},
    };
    // The lookups cover another letter case, a section the write does not touch, and a section
    // that does not exist.
    const std::vector<std::pair<std::string, std::string>> lookups = {
        {"RegistrationFile", "FileName"}, {"REGISTRATIONFILE", "filename"}, {"RegistrationApp", "FileName"}, {"Z", "B"},
        {"RegistrationFile", "Other"},    {"Missing", "FileName"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string ours = dir / "OURS.INI", theirs = dir / "THEIRS.INI";
        if (c.exists) {
            WriteBytes(ours, c.before);
            WriteBytes(theirs, c.before);
        }
        // Before any write, IniFile must already read the untouched file as the system does.
        for (const auto& [section, key] : lookups)
            EXPECT_EQ(IniFile(ours).ReadString(section, key, "(default)"), SystemRead(ours, section, key))
                << "reading [" << section << "] " << key;
        IniFile(ours).WriteString("RegistrationFile", "FileName", c.value);
        SystemWrite(theirs, "RegistrationFile", "FileName", c.value);
        if (c.sameBytes) EXPECT_EQ(ReadBytes(ours), ReadBytes(theirs)) << "the files written";
        // Both files are read both ways, so each reader also accepts what the other writer
        // produced.
        for (const std::string& file : {ours, theirs})
            for (const auto& [section, key] : lookups) {
                const std::string read = IniFile(file).ReadString(section, key, "(default)");
                EXPECT_EQ(read, SystemRead(file, section, key))
                    << "reading [" << section << "] " << key << " of " << file;
                if (section == "RegistrationFile" && key == "FileName") EXPECT_EQ(read, c.value) << file;
            }
    }
}

}  // namespace
#endif
