#pragma once

class wxWindow;

namespace corv {

// Gives a control its help number (0: none, ask its container).
void SetHelpNumber(wxWindow* window, int number);

// The number of window, or of its nearest container that has one; 0 if none.
int HelpNumberOf(const wxWindow* window);

}  // namespace corv
