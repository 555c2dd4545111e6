#pragma once

#include <ctime>
#include <string>

namespace corv {

// The local date of when as "dd/mm/yyyy", joined by separator.
std::string FormatRegDate(std::time_t when, char separator);

}  // namespace corv
