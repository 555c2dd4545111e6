#pragma once

#include <stdexcept>

namespace corv {

// The settings file could not be written; the text names it.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace corv
