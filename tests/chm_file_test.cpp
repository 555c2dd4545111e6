// The help viewer's reading of the compiled help file and of its parameter.
#include "helpviewer/chm_file.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// The five pages in the order the contents must list them; the first is also the start page.
const char* const kPages[] = {"/Corvane Manager.htm", "/Corvane Manager - Registration List.htm",
                              "/Corvane Manager - Options.htm", "/Corvane Manager - Note.htm",
                              "/Corvane Manager - E-mail.htm"};

TEST(ChmFile, TheBuiltHelpFileHoldsEveryPageAndItsOwnContents) {
    // CORV_HELP_FILE names the help file under test. If it cannot be opened, nothing below can
    // run.
    const auto file = ChmFile::Open(CORV_HELP_FILE);
    ASSERT_TRUE(file) << CORV_HELP_FILE;
    for (const char* page : kPages) {
        const auto html = file->Read(page);
        ASSERT_TRUE(html) << page;
        // Each page must be real HTML with a top heading, not merely present.
        EXPECT_NE(html->find("<h1>"), std::string::npos) << page;
    }
    // Reading a page the file does not hold gives no value.
    EXPECT_FALSE(file->Read("/No such page.htm"));
    ASSERT_EQ(file->Contents().size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(file->Contents()[i].page, kPages[i]);
    EXPECT_EQ(file->Contents()[0].name, "Corvane Manager");
    EXPECT_EQ(file->Contents()[2].name, "Options");
    EXPECT_EQ(file->StartPage(), "/Corvane Manager.htm");
    EXPECT_FALSE(ChmFile::Open("/no/such/Orrin.chm"));
}

TEST(ChmFile, ContentsEntriesAreReadWhateverTheQuotingAndCase) {
    // Tags and attribute names are written in both cases, and values with double, single or no
    // quotes. The third object has a Name but no Local, so it yields no entry.
    const auto entries = ParseContents(
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Start\">"
        "<param name=\"Local\" value=\"a b.htm\"></OBJECT>\n"
        "<li><object type='text/sitemap'><PARAM NAME=Local VALUE='x.htm'><PARAM NAME=Name VALUE='X'></object>"
        "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Heading only\"></object></UL>");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Start");
    // The Local value gains a leading slash and keeps its inner blank.
    EXPECT_EQ(entries[0].page, "/a b.htm");
    EXPECT_EQ(entries[1].name, "X");
    EXPECT_EQ(entries[1].page, "/x.htm");
}

TEST(ChmFile, TheParameterNamesTheFileAndThePage) {
    struct Case {
        std::string parameter, file, page;
    };
    // The "mk:@MSITStore:" prefix is dropped, and a bare path gives an empty page. In the third
    // case the split falls at the "::" before the page, so the "::" inside the folder name stays
    // in the file.
    const std::vector<Case> cases = {
        {"mk:@MSITStore:/opt/my tools/Help/Orrin.chm::/Corvane Manager - Note.htm", "/opt/my tools/Help/Orrin.chm",
         "Corvane Manager - Note.htm"},
        {"/opt/Help/Orrin.chm", "/opt/Help/Orrin.chm", ""},
        {"mk:@MSITStore:/a::b/Orrin.chm::/p.htm", "/a::b/Orrin.chm", "p.htm"},
    };
    for (const auto& c : cases) {
        const HelpRequest request = ParseHelpParameter(c.parameter);
        EXPECT_EQ(request.file, c.file) << c.parameter;
        EXPECT_EQ(request.page, c.page) << c.parameter;
    }
}

TEST(ChmFile, LinksResolveInsideTheFileOrLeaveIt) {
    struct Case {
        std::string href;
        std::optional<std::string> page;
        std::string anchor;
    };
    // Relative names gain a leading slash, "%20" escapes are decoded, a "#" part becomes the
    // anchor and "./" is dropped. Links with a scheme leave the file and resolve to nothing.
    const std::vector<Case> cases = {
        {"Corvane Manager - Note.htm", "/Corvane Manager - Note.htm", ""},
        {"Corvane%20Manager%20-%20Note.htm#keys", "/Corvane Manager - Note.htm", "keys"},
        {"./x.htm", "/x.htm", ""},
        {"https://www.corvane.example/", std::nullopt, ""},
        {"mailto:service@corvane.example", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto link = ResolvePageLink(c.href);
        ASSERT_EQ(link.has_value(), c.page.has_value()) << c.href;
        if (!link) continue;
        EXPECT_EQ(link->page, *c.page) << c.href;
        EXPECT_EQ(link->anchor, c.anchor) << c.href;
    }
    // Each tag becomes one blank and the words are kept: "<p>" gives the leading blank, and
    // "</b></p>" the two at the end.
    EXPECT_EQ(PageText("<p>One <b>two</b></p>"), " One  two  ");
}

}  // namespace
}  // namespace corv
