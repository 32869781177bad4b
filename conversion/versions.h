#pragma once

#include <string>
#include <vector>

#include "base/library_version.h"

namespace veldrin {

// Veldrin's own version, e.g. "0.9.0".
std::string VeldrinVersion();

// The libraries this process runs with, for `veldrin-pack --version` and the
// window's About: zlib, libpng, TurboJPEG, giflib, Little CMS.
std::vector<LibraryVersion> LibraryVersions();

}  // namespace veldrin
