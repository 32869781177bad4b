// The image libraries' versions. libpng and Little CMS answer at run time;
// TurboJPEG and giflib only have the versions of their headers.
#include <gif_lib.h>
#include <lcms2.h>
#include <png.h>

#include <string>

#include "imaging/imaging.h"

namespace veldrin {

namespace {

// Little CMS encodes 2.14 as 2140.
std::string LcmsVersion() {
    const int encoded = cmsGetEncodedCMMversion();
    return std::to_string(encoded / 1000) + "." + std::to_string(encoded % 1000 / 10);
}

}  // namespace

std::vector<LibraryVersion> ImagingLibraryVersions() {
    return {
        {"libpng", png_get_libpng_ver(nullptr), false},
        {"TurboJPEG", VELDRIN_TURBOJPEG_VERSION, true},
        {"giflib",
         std::to_string(GIFLIB_MAJOR) + "." + std::to_string(GIFLIB_MINOR) + "." + std::to_string(GIFLIB_RELEASE),
         true},
        {"Little CMS", LcmsVersion(), false},
    };
}

}  // namespace veldrin
