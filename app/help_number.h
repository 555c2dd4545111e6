#pragma once

#include <functional>

class wxWindow;

namespace corv {

// Gives a control its help number (0: none, ask its container).
void SetHelpNumber(wxWindow* window, int number);

// Runs onF1 when F1 is pressed anywhere in window, and counts the key as
// handled so that no other help system is asked.
void OnF1(wxWindow* window, std::function<void()> onF1);

// The number of window, or of its nearest container that has one; 0 if none.
int HelpNumberOf(const wxWindow* window);

}  // namespace corv
