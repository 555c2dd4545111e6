/*
 * Turns a time into its local date, day first, then month and year.
 */
#include "reg_date.h"

#include <cstdio>

namespace corv {

std::string FormatRegDate(std::time_t when, char separator) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    // tm_mon counts from 0, tm_year from 1900.
    std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", local.tm_mday, separator, local.tm_mon + 1, separator,
                  local.tm_year + 1900);
    return text;
}

}  // namespace corv
