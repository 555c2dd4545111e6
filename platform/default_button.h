#pragma once

class wxTopLevelWindow;

namespace corv {

// Takes the default away from whatever button of window had it, so that Enter
// in a field that does not ask for it does nothing. The program keeps its own
// record of the default (wxTopLevelWindow::SetDefaultItem); some toolkits keep
// one of their own beside it, which this clears too.
void DropDefaultButton(wxTopLevelWindow* window);

}  // namespace corv
