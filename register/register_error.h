#pragma once

#include <stdexcept>
#include <string>

namespace corv {

// A failure that ends the command running it; its text is shown to the operator
// as it stands ("Cannot create file /path/REGLIST.CSV").
class RegisterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace corv
