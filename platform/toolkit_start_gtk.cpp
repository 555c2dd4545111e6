#include "toolkit_start.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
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

void GiveWayToTheWindow() {
    // A thread's own niceness, never lowered; the threads it starts take it over.
    constexpr int kGivingWay = 10;
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0 && now < kGivingWay) ::setpriority(PRIO_PROCESS, self, kGivingWay);
}

void WindowIsUp() {}  // the reading's lower niceness is enough

void EndToolkitStart() {
    if (g_glSetHere) ::unsetenv(kGlVariable);
    g_glSetHere = false;
}

}  // namespace corv
