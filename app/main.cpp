#include <wx/app.h>

#include "corv_app.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/spawn.h"

int main(int argc, char** argv) {
    corv::StartHints hints;
    hints.minimized = corv::TakeEnvironmentFlag(corv::kStartMinimizedVariable);
    hints.restartedByHandOver = corv::TakeEnvironmentFlag(corv::kHandOverRestartVariable);
    // The instance test comes before the application object exists.
    const bool secondInstance = corv::AnotherInstanceHoldsLock(corv::ExecutablePath());
    wxApp::SetInstance(new corv::CorvApp(secondInstance, hints));
    return wxEntry(argc, argv);
}
