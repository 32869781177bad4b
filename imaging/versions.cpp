// The image libraries' versions. libpng answers at run time; TurboJPEG and
// giflib only have the versions of their headers.
#include <gif_lib.h>
#include <png.h>

#include <string>

#include "imaging/imaging.h"

namespace veldrin {

std::vector<LibraryVersion> ImagingLibraryVersions() {
    return {
        {"libpng", png_get_libpng_ver(nullptr), false},
        {"TurboJPEG", VELDRIN_TURBOJPEG_VERSION, true},
        {"giflib",
         std::to_string(GIFLIB_MAJOR) + "." + std::to_string(GIFLIB_MINOR) + "." + std::to_string(GIFLIB_RELEASE),
         true},
    };
}

}  // namespace veldrin
