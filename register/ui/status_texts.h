#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace corv {

// The texts of the status bar's first two panels in the normal state.
struct StatusTexts {
    std::string registrationList;  // panel 1
    std::string activeItem;        // panel 2
};

// firstSelected is 0-based; it is shown counted from 1.
StatusTexts MakeStatusTexts(size_t rowCount, size_t selectedCount, std::optional<size_t> firstSelected);

// The long part of a hint ("short|long"): what follows the first "|", or the
// whole hint when it has none. Empty, or beginning with "_": nothing to show.
std::optional<std::string> LongHintToShow(const std::string& hint);

}  // namespace corv
