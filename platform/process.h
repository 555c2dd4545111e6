#pragma once

#include <string>
#include <vector>

namespace corv {

// The running executable's full path, as the system reports it.
std::string ExecutablePath();

// The platform's path separator, used wherever paths are joined as text.
inline constexpr char kPathSeparator = '/';

}  // namespace corv
