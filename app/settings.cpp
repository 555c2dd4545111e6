#include "settings.h"

#include "platform/file_io.h"

namespace corv {

namespace {

// A register path names no register when nothing is there. A folder that
// cannot be reached (a share whose server is down) keeps its path: the load
// tells the operator, and the setting still names the team's register.
bool NamesNoRegister(const std::string& configured) {
    return configured.empty() || (!FileExists(configured) && StateOfFolder(configured) != FolderState::Unreachable);
}

}  // namespace

void ReadSettings(IniFile& ini, const ProgramPaths& paths, OptionStrc& options) {
    options.RegistrationFile = ini.ReadString(kSectionRegistrationFile, kKeyFileName, "");
    if (NamesNoRegister(options.RegistrationFile)) {
        ini.WriteString(kSectionRegistrationFile, kKeyFileName, paths.DefaultRegisterFile);
        options.RegistrationFile = paths.DefaultRegisterFile;
    }
    options.RegistrationApp = ini.ReadString(kSectionRegistrationApp, kKeyFileName, "");
}

std::string PeekRegistrationFile(const IniFile& ini, const ProgramPaths& paths) {
    const std::string configured = ini.ReadString(kSectionRegistrationFile, kKeyFileName, "");
    return NamesNoRegister(configured) ? paths.DefaultRegisterFile : configured;
}

void WriteSettings(IniFile& ini, const OptionStrc& options) {
    ini.WriteString(kSectionRegistrationFile, kKeyFileName, options.RegistrationFile);
    ini.WriteString(kSectionRegistrationApp, kKeyFileName, options.RegistrationApp);
}

bool ApplyOptions(IniFile& ini, OptionStrc& options, const std::string& registrationFile,
                  const std::string& registrationApp) {
    const bool changed = registrationFile != options.RegistrationFile;
    options.RegistrationFile = registrationFile;
    options.RegistrationApp = registrationApp;
    WriteSettings(ini, options);
    return changed && FileExists(options.RegistrationFile);
}

}  // namespace corv
