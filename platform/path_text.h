#pragma once

// How this system writes paths and text files, for code that joins or splits
// paths as text and writes text files of the system's own kind.
#include <cctype>
#include <string>
#include <string_view>

namespace corv {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr const char* kPathSeparators = "\\/";  // Windows takes either
inline constexpr const char* kLineEnd = "\r\n";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
inline constexpr const char* kLineEnd = "\n";
#endif

// Where the folder part of path ends (its last separator); npos for a bare name.
inline size_t LastSeparator(std::string_view path) { return path.find_last_of(kPathSeparators); }

// The file name of one of our programs, from its name as the user sees it:
// "CorvMsg" is "CorvMsg.Exe" on Windows (names compare without case there)
// and "corvmsg" where names are case-sensitive and programs have no extension.
inline std::string ExecutableFileName(const std::string& name) {
#ifdef _WIN32
    return name + ".Exe";
#else
    std::string file = name;
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return file;
#endif
}

}  // namespace corv
