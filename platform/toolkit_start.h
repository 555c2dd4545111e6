#pragma once

namespace corv {

// Before the window toolkit starts: keeps it from loading what this program
// never uses. (GTK looks for OpenGL as it opens the display and, on a machine
// without a graphics driver, loads a whole software renderer for it: a tenth
// of a second of every start.) A choice the user made in the environment stands.
void PrepareToolkitStart();

// For work done beside the window while it is built (reading the register):
// the calling thread, and the threads it starts, give way to the window's
// thread for the processor. On two cores the window then appears sooner and
// the rows are there no later. Where the system cannot lower a thread's share
// of the processor, this waits until the window is up (WindowIsUp), for a
// few seconds at most.
void GiveWayToTheWindow();

// The main window is shown and drawn: work that gave way to it may go on.
void WindowIsUp();

// Once the toolkit is up: what the start was told goes again, so that the
// programs started from here (messenger, mail, help) start as from the desktop.
void EndToolkitStart();

}  // namespace corv
