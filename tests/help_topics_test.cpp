/*
 * Tests the help-topic helpers. A pane hint or topic is cut at its first bar and turned into a
 * page name. The page name is used in two places: it goes into the help-file parameter, and it is
 * looked up as a context id. A main-window help number, together with the pane's hint, chooses an
 * optional topic.
 */
#include "app/help_topics.h"

#include <gtest/gtest.h>

#include <set>

using namespace corv;

namespace {

// Only the text before the first bar counts, so "A|B|C" gives "A.htm", and a hint that starts with
// a bar gives ".htm" alone.
TEST(HelpTopics, TopicIsCutAtTheFirstBarAndNamesItsPage) {
    struct Case {
        const char* text;
        const char* page;
    } const cases[] = {
        {"Corvane Manager - Options|", "Corvane Manager - Options.htm"},
        {"Corvane Manager - Registration List", "Corvane Manager - Registration List.htm"},
        {"A|B|C", "A.htm"},
        {"|tooltip only", ".htm"},
    };
    for (const auto& c : cases) EXPECT_EQ(HelpPage(c.text), c.page) << c.text;
}

// The help-file path is kept exactly as written, blanks, ".." and either slash style included,
// with no quoting. Only the topic after "::/" is turned into a page.
TEST(HelpTopics, ParameterTextKeepsBlanksAndAddsNoQuotes) {
    EXPECT_EQ(HelpParameter("/opt/My Tools/bin/../Help/Orrin.chm", "Corvane Manager - Note|"),
              "mk:@MSITStore:/opt/My Tools/bin/../Help/Orrin.chm::/Corvane Manager - Note.htm");
    EXPECT_EQ(HelpParameter("C:\\Program Files\\Corv\\bin\\..\\Help\\Orrin.chm", "X|Y|Z"),
              "mk:@MSITStore:C:\\Program Files\\Corv\\bin\\..\\Help\\Orrin.chm::/X.htm");
}

// Only kHelpPanes reads the pane hint, choosing Note or E-mail by it. Search and list share the
// list topic. Zero, kHelpOptions and 12 give no topic at all.
TEST(HelpTopics, MainWindowHelpNumbers) {
    struct Case {
        int number;
        const char* paneHint;
        std::optional<std::string> topic;
    } const cases[] = {
        {kHelpSearch, "Note|", "Corvane Manager - Registration List"},
        {kHelpList, "E-mail|", "Corvane Manager - Registration List"},
        {kHelpPanes, "Note|", "Corvane Manager - Note"},
        {kHelpPanes, "E-mail|", "Corvane Manager - E-mail"},
        {0, "Note|", std::nullopt},
        {kHelpOptions, "Note|", std::nullopt},
        {12, "Note|", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MainWindowTopic(c.number, c.paneHint), c.topic) << c.number;
}

// A set of four ids shows that no two pages share an id, and a page name that is not known gets
// none.
TEST(HelpTopics, EveryTopicPageHasItsOwnContextId) {
    std::set<int> ids;
    for (const char* topic : {"Corvane Manager - Registration List", "Corvane Manager - Options",
                              "Corvane Manager - Note", "Corvane Manager - E-mail"}) {
        const auto id = HelpContextId(HelpPage(topic));
        ASSERT_TRUE(id.has_value()) << topic;
        ids.insert(*id);
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_FALSE(HelpContextId("Corvane Manager - Nothing.htm").has_value());
}

}  // namespace
