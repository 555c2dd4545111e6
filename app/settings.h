#pragma once

#include <string>

#include "ini_file.h"
#include "program_paths.h"

namespace corv {

// The program-wide settings.
struct OptionStrc {
    std::string RegistrationFile;  // the register file
    std::string RegistrationApp;   // the outside Registration Application; empty: none
};

inline constexpr const char* kSectionRegistrationFile = "RegistrationFile";
inline constexpr const char* kSectionRegistrationApp = "RegistrationApp";
inline constexpr const char* kKeyFileName = "FileName";

// Reads the settings at start-up. An empty register path is replaced by the
// default, in the settings file too, without a message. One that names no
// existing file is replaced the same way once its reading has found so (on the
// register's worker: the file may be on a share that does not answer), through
// SettleRegistrationFile. The reading asks again for a file absent a moment
// (another desk replacing it), and a path on a share is never replaced: the
// share's register is read, empty if need be (register/register_presence.h). When a write fails, SettingsError is thrown with the
// register path as read kept in options and the application path left empty.
void ReadSettings(IniFile& ini, const ProgramPaths& paths, OptionStrc& options);

// The register path ReadSettings will settle on, read without writing anything.
std::string PeekRegistrationFile(const IniFile& ini, const ProgramPaths& paths);

// The register path read at start-up, written to the settings file.
void SettleRegistrationFile(IniFile& ini, OptionStrc& options, const std::string& path);

// Writes both settings, register path first.
void WriteSettings(IniFile& ini, const OptionStrc& options);

// What Options OK does with the two fields, taken as typed. Returns true when
// the register path changed (exactly, letter case counts): the register is then
// read from the new path where a file is there (its reading asks). options
// holds the new values even when writing them throws SettingsError.
bool ApplyOptions(IniFile& ini, OptionStrc& options, const std::string& registrationFile,
                  const std::string& registrationApp);

}  // namespace corv
