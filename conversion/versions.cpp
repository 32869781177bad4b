#include "conversion/versions.h"

#include "encoder/zlib_wrapper.h"
#include "imaging/imaging.h"

namespace veldrin {

std::vector<std::pair<std::string, std::string>> LibraryVersions() {
    std::vector<std::pair<std::string, std::string>> versions = {{"zlib", ZlibVersion()}};
    for (auto& library : ImagingLibraryVersions()) {
        versions.push_back(std::move(library));
    }
    return versions;
}

}  // namespace veldrin
