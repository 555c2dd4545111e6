/*
 * Turns counts and states handed in by the caller into status-bar text, keeping nothing between
 * calls. The list panel shows either all rows or only the selected ones. The active-item panel is
 * filled only when there is a selection with a known first row. Find results, loading progress and
 * hints each get their own wording.
 */
#include "status_texts.h"

#include "register/registration_item.h"

namespace corv {

StatusTexts MakeStatusTexts(size_t rowCount, size_t selectedCount, std::optional<size_t> firstSelected) {
    StatusTexts texts;
    texts.registrationList = selectedCount == 0
                                 ? " Registration List: " + std::to_string(rowCount) + " item(s)"
                                 : " Registration List: " + std::to_string(selectedCount) + " item(s) selected";
    // With nothing selected this panel stays empty. A firstSelected of 4 is shown as "Active item:
    // 5".
    if (selectedCount > 0 && firstSelected) texts.activeItem = " Active item: " + std::to_string(*firstSelected + 1);
    return texts;
}

std::string FieldMatchText(int field, std::optional<size_t> place, std::optional<size_t> total, bool wrapped,
                           bool forward) {
    std::string text = wrapped ? (forward ? "Continued from the top: " : "Continued from the bottom: ") : "";
    text += RegistrationItem::kCaptions[field];
    if (!place) return text + ", counting the matches";
    return text + ", " + std::to_string(*place) + " of " + (total ? std::to_string(*total) : "\u2026");
}

StatusTexts MakeLoadingTexts(int percent) {
    return StatusTexts{" Registration List: loading " + std::to_string(percent) + "%", ""};
}

// Only the first bar splits, so "a|b|c" shows "b|c".
std::optional<std::string> LongHintToShow(const std::string& hint) {
    const auto bar = hint.find('|');
    std::string text = bar == std::string::npos ? hint : hint.substr(bar + 1);
    if (text.empty() || text.front() == '_') return std::nullopt;
    return text;
}

}  // namespace corv
