#include "design_size.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>

namespace corv {

namespace {
// The 52 letters set 286 pixels wide in the design font: the width its dialog
// units were taken from (six pixels for every two of them, rounded).
constexpr const char* kReference = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr double kReferenceWidth = 286.0;
}  // namespace

double DesignScale(const wxFont& font) {
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    dc.SetFont(font);
    const double width = dc.GetTextExtent(kReference).x;
    return std::max(1.0, width / kReferenceWidth);
}

int DesignWidth(const wxWindow* window, int pixels) {
    static const double scale = DesignScale(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return window->FromDIP(static_cast<int>(std::lround(pixels * scale)));
}

wxSize DesignSize(const wxWindow* window, wxSize pixels) {
    return {pixels.x < 0 ? pixels.x : DesignWidth(window, pixels.x),
            pixels.y < 0 ? pixels.y : DesignWidth(window, pixels.y)};
}

}  // namespace corv
