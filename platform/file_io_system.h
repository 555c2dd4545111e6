#pragma once

// For the file layer's own files only: the few system calls that file_io.cpp
// builds the writers' lock, the temporaries and their sweep from. Each system
// gives them in its file_io_<system>.cpp.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mount_table.h"

namespace corv::sys {

// folder keeps its final separator ("" for a bare name); name is the rest.
void SplitPath(const std::string& path, std::string& folder, std::string& name);

enum class Create { Made, Exists, Failed };
// Makes a new file holding content, only when nothing has that name yet; a
// file that cannot be written whole is removed again (Failed).
Create CreateExclusive(const std::string& path, std::string_view content);
bool CreateFolder(const std::string& path);
bool RemoveFolder(const std::string& path);
// Renames the folder from to the name to, only when no folder with files in
// it has that name: a step every share's server makes for one client only (an
// exclusive create of a file is not passed on by every client).
bool RenameFolder(const std::string& from, const std::string& to);
// Up to limit bytes of a small file; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& content, size_t limit);
bool RemoveFile(const std::string& path);
// Renames from over to, replacing a file that is there; false when refused.
bool RenameOver(const std::string& from, const std::string& to);
// The file's last change in seconds since 1970; none when it is not there.
std::optional<int64_t> ModifiedSeconds(const std::string& path);
// The names in folder that begin with prefix (the system's rule for letter case).
std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix);
// Whether a file or folder is there at all (a file, a folder or anything else).
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);

int64_t ProcessId();
// Whether a process with this id runs on this computer.
bool ProcessRunning(int64_t pid);
// When the process with this id started, as a mark that tells it from a later
// process given the same id; empty when none runs or the system does not say.
std::string ProcessStart(int64_t pid);
// Whose process ids and start marks these are: "linux" or "windows" (a Windows
// program under a compatibility layer numbers its processes its own way).
const char* SystemName();
// Writes content over the beginning of a small file, made when it is missing;
// false when it could not be written.
bool OverwriteSmallFile(const std::string& path, std::string_view content);
std::string HostName();
std::string UserName();
void PauseMs(int ms);
bool CloseDescriptor(int fd);

// Whether the call that has just failed on this thread was answered by a
// share's client that lost its server for the moment, not by what the path is:
// such a client answers so to every call for a few seconds while it connects
// again.
bool LostServer();

// The kind of filesystem that holds path, told without asking that filesystem
// (see mount_table.h): Local where it cannot be told.
MountKind MountKindOf(const std::string& path);

// What one try to rename a written temporary over its target gave: done, refused
// because another program holds the target (tried again for a while), or failed.
enum class Replace { Done, Busy, Failed };

}  // namespace corv::sys

namespace corv {
// Shared by every system's writer: a fresh temporary's path beside the file
// folder + name, named after this computer and this process.
std::string NewTemporaryPath(const std::string& folder, const std::string& name);
// Makes a fresh temporary beside the file through create, which is given
// candidate paths until it answers Made (that path is returned) or Failed ("").
std::string CreateTemporary(const std::string& folder, const std::string& name,
                            const std::function<sys::Create(const std::string& candidate)>& create);
// Calls call (true: it succeeded) again while it fails with sys::LostServer(),
// for up to kServerLostMs: a file is not taken for missing while its share's
// client connects again. Returns call's last answer.
bool AskAgainWhileServerLost(const std::function<bool()>& call);
// Removes the file and looks until it is gone, for up to 3 s: a share's client
// may still hold a file a moment after its last handle closed and refuse its
// removal then, which Wine tells as done.
void RemoveUntilGone(const std::string& path);
}  // namespace corv
