#pragma once

#include <string>
#include <utility>
#include <vector>

namespace veldrin {

// (name, version) of each library the conversion runs with: zlib, libpng,
// libjpeg-turbo, giflib. A version the library cannot report at run time is
// the one Veldrin was built with, and says so.
std::vector<std::pair<std::string, std::string>> LibraryVersions();

}  // namespace veldrin
