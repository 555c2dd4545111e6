#include "default_button.h"

#include <wx/toplevel.h>

namespace corv {

// Enter reaches a button only through the window's own record of its default.
void DropDefaultButton(wxTopLevelWindow* window) { window->SetDefaultItem(nullptr); }

}  // namespace corv
