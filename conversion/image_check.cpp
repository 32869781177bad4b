/*
 * Reads only the file's header and turns a thrown Error into its message, so a failing file gives
 * text rather than an exception.
 */
#include "conversion/image_check.h"

#include "base/error.h"
#include "imaging/imaging.h"

namespace veldrin {

std::string ImageProblem(const std::filesystem::path& pFile) {
    try {
        ReadImageHeader(pFile);
        return {};
    } catch (const Error& e) {
        return e.what();
    }
}

}  // namespace veldrin
