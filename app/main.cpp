#include <wx/app.h>

#include <cstdio>
#include <cstdlib>

#include "corv_app.h"
#include "ini_file.h"
#include "program_paths.h"
#include "settings.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "platform/toolkit_start.h"
#include "register/register_worker.h"

int main(int argc, char** argv) {
    const auto paths = corv::ProgramPaths::FromExecutable(corv::ExecutablePath());
    const std::string registerFile = corv::PeekRegistrationFile(corv::IniFile(paths.SettingsFile), paths);
    corv::StartHints hints;
    hints.minimized = corv::TakeEnvironmentFlag(corv::kStartMinimizedVariable);
    hints.restartedByHandOver = corv::TakeEnvironmentFlag(corv::kHandOverRestartVariable);
    // The instance test comes before the application object exists.
    const bool secondInstance = corv::AnotherInstanceHoldsLock(corv::ExecutablePath());
    // The register is read on the second core while the toolkit starts and the
    // window is built; the window takes it at its place in the start-up order.
    std::shared_ptr<corv::RegisterDocument::EarlyRead> earlyRead;
    if (!secondInstance)
        earlyRead = corv::RegisterDocument::StartReading(registerFile, {}, paths.DefaultRegisterFile,
                                                         corv::GiveWayToTheWindow);
    corv::PrepareToolkitStart();
    wxApp::SetInstance(new corv::CorvApp(secondInstance, hints, std::move(earlyRead)));
    const int code = wxEntry(argc, argv);
    // The window, the instance lock and the hand-over channel are gone. A file
    // job still held (a share that does not answer) may use what the static
    // destructors would tear down: the process ends without them, and stays in
    // the system only until the share lets the job go.
    if (corv::RegisterWorker::AnyJobRunning()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
