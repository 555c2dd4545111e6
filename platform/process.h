#pragma once

#include <string>
#include <vector>

namespace corv {

// The running executable's full path, as the system reports it.
std::string ExecutablePath();

// The platform's path separator, used wherever paths are joined as text.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// How a new text file of the platform ends its lines.
#ifdef _WIN32
inline constexpr const char* kLineEnd = "\r\n";
#else
inline constexpr const char* kLineEnd = "\n";
#endif

// The file name of one of our programs, from its name as the user sees it:
// "CorvMsg" is "CorvMsg.Exe" on Windows (names compare without case there)
// and "corvmsg" where names are case-sensitive and programs have no extension.
std::string ExecutableFileName(const std::string& name);

}  // namespace corv
