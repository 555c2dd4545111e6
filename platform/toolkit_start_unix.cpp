/*
 * Sets GDK_GL to disable before the toolkit starts unless the environment already sets it, and
 * removes it afterwards only if this code set it.
 */
#include "toolkit_start.h"

#include <cstdlib>

namespace corv {

namespace {
constexpr const char* kGlVariable = "GDK_GL";
bool g_glSetHere = false;
}  // namespace

void PrepareToolkitStart() {
    if (std::getenv(kGlVariable)) return;
    g_glSetHere = ::setenv(kGlVariable, "disable", 0) == 0;
}

void EndToolkitStart() {
    if (g_glSetHere) ::unsetenv(kGlVariable);
    g_glSetHere = false;
}

}  // namespace corv
