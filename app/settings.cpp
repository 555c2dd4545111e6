/*
 * Reads and writes the register and application paths in the settings file and keeps OptionStrc in
 * step with them; SettleRegistrationFile writes before it assigns, so if that write throws,
 * options keep the earlier path.
 */
#include "settings.h"

namespace corv {

void ReadSettings(IniFile& ini, const ProgramPaths& paths, OptionStrc& options) {
    options.RegistrationFile = ini.ReadString(kSectionRegistrationFile, kKeyFileName, "");
    // An empty path becomes the default and is written back.
    if (options.RegistrationFile.empty()) SettleRegistrationFile(ini, options, paths.DefaultRegisterFile);
    options.RegistrationApp = ini.ReadString(kSectionRegistrationApp, kKeyFileName, "");
}

std::string PeekRegistrationFile(const IniFile& ini, const ProgramPaths& paths) {
    const std::string configured = ini.ReadString(kSectionRegistrationFile, kKeyFileName, "");
    return configured.empty() ? paths.DefaultRegisterFile : configured;
}

void SettleRegistrationFile(IniFile& ini, OptionStrc& options, const std::string& path) {
    ini.WriteString(kSectionRegistrationFile, kKeyFileName, path);
    options.RegistrationFile = path;
}

void WriteSettings(IniFile& ini, const OptionStrc& options) {
    ini.WriteString(kSectionRegistrationFile, kKeyFileName, options.RegistrationFile);
    ini.WriteString(kSectionRegistrationApp, kKeyFileName, options.RegistrationApp);
}

bool ApplyOptions(IniFile& ini, OptionStrc& options, const std::string& registrationFile,
                  const std::string& registrationApp) {
    // Compared before the assignment, as exact strings.
    const bool changed = registrationFile != options.RegistrationFile;
    options.RegistrationFile = registrationFile;
    options.RegistrationApp = registrationApp;
    // Assigned first, so options hold the typed values even if this write throws.
    WriteSettings(ini, options);
    return changed;
}

}  // namespace corv
