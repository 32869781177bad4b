#pragma once

#include <string>

namespace veldrin {

// One library Veldrin runs with, as --version and About list it. Where the
// library tells its version at run time, that is the one given; otherwise it
// is the version Veldrin was built against.
struct LibraryVersion {
    std::string Name;
    std::string Version;
    bool BuiltAgainst = false;  // only the compile-time version is known
};

}  // namespace veldrin
