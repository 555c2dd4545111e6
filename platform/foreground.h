#pragma once

namespace corv {

// Windows lets a process in the background take the foreground only when the
// process the operator works in allows it. A program that asks another to come
// to the front allows it first; elsewhere the window manager decides, and this
// does nothing.
void AllowAnyProcessToTakeForeground();

}  // namespace corv
