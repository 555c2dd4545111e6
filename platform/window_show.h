#pragma once

class wxTopLevelWindow;

namespace corv {

// The window is shown at once when asked, laid out at the size it was given.
// (GTK: the toolkit otherwise realizes it at a width of two pixels and waits
// to learn the window manager's frame; the menu bar was then laid out at that
// width, narrower than its menus, and GTK complained at every start.) The
// definitions live with the screen-reader layer, the toolkit's other tweaks
// of the window.
void ShowWithoutWaitingForTheFrame(wxTopLevelWindow* window);

}  // namespace corv
