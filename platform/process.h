#pragma once

#include <string>

namespace corv {

// The running executable's full path, as the system reports it.
std::string ExecutablePath();

// This process's memory in kilobytes: what it holds in memory now, and the
// most it has held since it started.
long ResidentKilobytes();
long PeakResidentKilobytes();

}  // namespace corv
