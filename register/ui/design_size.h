#pragma once

#include <wx/gdicmn.h>

class wxFont;
class wxWindow;

namespace corv {

// The window's sizes were designed in pixels for an 8-point sans serif at 96
// DPI. On a desktop whose font is wider they are grown by the ratio of the two
// fonts' widths (one ratio for all, so the proportions stay), and by the
// display's scale, so that no text is cut.

// The ratio for a font: how much wider it sets a reference text than the
// design font did; never less than 1.
double DesignScale(const wxFont& font);

// A designed width for window, grown by the desktop's default font.
int DesignWidth(const wxWindow* window, int pixels);
wxSize DesignSize(const wxWindow* window, wxSize pixels);

}  // namespace corv
