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

// What a find in all fields tells of its match: the field, and its place among
// all matches as far as known ("E-mail Address, 3 of 17", "… 3 of …" while
// they are counted), after where it went round an end of the list.
std::string FieldMatchText(int field, std::optional<size_t> place, std::optional<size_t> total, bool wrapped,
                           bool forward);

// The same while the register is read: how far (0 to 99) in panel 1.
StatusTexts MakeLoadingTexts(int percent);

// The long part of a hint ("short|long"): what follows the first "|", or the
// whole hint when it has none. Empty, or beginning with "_": nothing to show.
std::optional<std::string> LongHintToShow(const std::string& hint);

}  // namespace corv
