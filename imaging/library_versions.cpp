/*
 * Builds the imaging libraries' name and version pairs: libpng's asked of the library at run time,
 * libjpeg-turbo's and giflib's taken from build-time macros and marked as such.
 */
#include <gif_lib.h>
#include <jconfig.h>
#include <png.h>

#include <string>

#include "imaging/imaging.h"

namespace veldrin {

namespace {

// Said beside a version a library cannot report at run time.
constexpr const char* kBuiltWith = " (version built with)";

std::string TurboJpegVersion() {
    constexpr int kNumber = LIBJPEG_TURBO_VERSION_NUMBER;  // 2001005 for 2.1.5
    // The number packs three decimal groups of three digits: 2001005 / 1000000 = 2, 2001005 / 1000
    // % 1000 = 1, 2001005 % 1000 = 5.
    return std::to_string(kNumber / 1000000) + "." + std::to_string(kNumber / 1000 % 1000) + "." +
           std::to_string(kNumber % 1000);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ImagingLibraryVersions() {
    return {
        {"libpng", png_get_libpng_ver(nullptr)},
        {"libjpeg-turbo", TurboJpegVersion() + kBuiltWith},
        {"giflib", std::to_string(GIFLIB_MAJOR) + "." + std::to_string(GIFLIB_MINOR) + "." +
                       std::to_string(GIFLIB_RELEASE) + kBuiltWith},
    };
}

}  // namespace veldrin
