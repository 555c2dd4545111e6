/*
 * Lets any process take the foreground next, through AllowSetForegroundWindow.
 */
#include "foreground.h"

#include <windows.h>

namespace corv {

void AllowAnyProcessToTakeForeground() { ::AllowSetForegroundWindow(ASFW_ANY); }

}  // namespace corv
