// The system's ANSI code page, as 8-bit registers and settings are read in it.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/code_page.h"

namespace corv {
namespace {

TEST(WindowsCodePage, TheSystemsAnsiCodePageDecodesEightBitRegisters) {
    EXPECT_EQ(SystemCodePage().number, ::GetACP());
    if (::GetACP() != 1252) GTEST_SKIP() << "the cases below are written for Windows-1252";
    EXPECT_EQ(SystemCodePage().high[0xE9 - 0x80], U'\u00E9');
    EXPECT_EQ(SystemCodePage().high[0x80 - 0x80], U'\u20AC');
    EXPECT_EQ(SettingsTextFromFile("C:\\Zo\xeb"), "C:\\Zo\xc3\xab");      // ANSI, as the system writes it
    EXPECT_EQ(SettingsTextFromFile("C:\\Zo\xc3\xab"), "C:\\Zo\xc3\xab");  // UTF-8 stays
    EXPECT_EQ(SettingsTextForFile("C:\\Zo\xc3\xab"), "C:\\Zo\xeb");       // what the code page holds goes in ANSI
    EXPECT_EQ(SettingsTextForFile("C:\\\xd0\x96"), "C:\\\xd0\x96");       // what it cannot hold stays UTF-8
}

}  // namespace
}  // namespace corv
