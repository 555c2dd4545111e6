#pragma once

// For the file layer's own files only: the files that make the writers' lock,
// shared by the lock's waiting (writer_lock.cpp) and the sweep of what dead
// writers left (lock_files.cpp).
#include <cstdint>
#include <string>

#include "file_io.h"
#include "file_io_system.h"
#include "path_text.h"

namespace corv::lock_files {

// Constants with no destructor: file work that a share keeps waiting may still
// run on its own thread while the process exits.
// The file in a lock (or a turn) that names its holder.
inline constexpr char kOwnerFile[] = {kPathSeparator, 'o', 'w', 'n', 'e', 'r', '\0'};
// The holder's mark: a counter it renews while it holds the lock or waits its turn.
inline constexpr char kBeatFile[] = {kPathSeparator, 'b', 'e', 'a', 't', '\0'};

// ".<name>.writing" in folder.
std::string LockPathOf(const std::string& folder, const std::string& name);
// What this process writes into an owner file.
std::string LockContent();
// What an owner file says; one that says nothing (another program's) counts
// from the lock's own time.
LockHolder ParseHolder(const std::string& content, const std::string& lockPath);
// Whether the holder ran on this computer, under this system, and runs no
// more (its id free, or taken by a later process).
bool GoneFromThisComputer(const LockHolder& holder);
// The mark's text for the count-th beat: fixed in width.
std::string BeatText(uint64_t count);
// Makes a folder holding the owner file (content) and the mark under a
// temporary's name, and renames it to lockPath only when nothing is there.
// Failed: the folder cannot be written at all (lostServer: its share's client
// could not reach its server); Exists: another is there.
sys::Create PlaceLock(const std::string& lockPath, const std::string& folder, const std::string& name,
                      const std::string& content, bool* lostServer = nullptr);
// Takes the lock at lockPath away when its owner file still says expected.
bool TakeAwayLock(const std::string& lockPath, const std::string& folder, const std::string& name,
                  const std::string& expected);
// Breaks a stale lock that still says staleContent; false when another
// breaker has the turn.
bool BreakStaleLock(const std::string& lockPath, const std::string& folder, const std::string& name,
                    const std::string& staleContent);
// Removes a lock's (or a turn's) folder and its files, asked again for a
// moment while a share's server holds them for another client.
void RemoveLockFolder(const std::string& path);

}  // namespace corv::lock_files
