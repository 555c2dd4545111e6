#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corv {

// Help numbers carried by controls; F1 takes the focused control's number, or
// its container's when it has none.
inline constexpr int kHelpPanes = 11;
inline constexpr int kHelpSearch = 22;
inline constexpr int kHelpList = 23;
inline constexpr int kHelpOptions = 1;

inline constexpr const char* kHelpTopicPrefix = "Corvane Manager";

// A topic text up to its first "|".
std::string HelpTopic(std::string_view text);
// The page of a topic at the root of the help file: the topic + ".htm".
std::string HelpPage(std::string_view text);
// What the help viewer of the Windows build is given for a topic, joined as
// plain text: no quotes, blanks kept.
std::string HelpParameter(const std::string& helpFile, std::string_view text);
// The topic of a record pane from its hint ("Note|" gives "Corvane Manager - Note").
std::string PaneTopic(std::string_view paneHint);
// The main window's topic for a help number; nothing for numbers without one.
std::optional<std::string> MainWindowTopic(int helpNumber, std::string_view activePaneHint);
// The context id that the help file's map gives a page.
std::optional<int> HelpContextId(std::string_view page);

}  // namespace corv
