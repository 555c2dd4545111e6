#pragma once

namespace corv {

// Before the window toolkit starts: keeps it from loading what this program
// never uses. (GTK looks for OpenGL as it opens the display and, on a machine
// without a graphics driver, loads a whole software renderer for it: a tenth
// of a second of every start.) A choice the user made in the environment stands.
void PrepareToolkitStart();

// Once the toolkit is up: what the start was told goes again, so that the
// programs started from here (messenger, mail, help) start as from the desktop.
void EndToolkitStart();

}  // namespace corv
