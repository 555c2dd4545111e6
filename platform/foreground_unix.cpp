#include "foreground.h"

namespace corv {

// The window manager grants activation requests by its own rules.
void AllowAnyProcessToTakeForeground() {}

}  // namespace corv
