#pragma once

#include <stdexcept>
#include <string>

namespace veldrin {

// The one exception type Veldrin throws. The message is meant for the user:
// it names the file (where there is one), what failed and the library's reason.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace veldrin
