#include "zlib_wrapper.h"

#include <zlib.h>

#include <limits>
#include <string>

#include "error.h"

namespace veldrin {

ZlibWrapper& ZlibWrapper::Instance() {
    // Function-local static: created exactly once, also under concurrent first use.
    static ZlibWrapper instance;
    return instance;
}

std::uint32_t ZlibWrapper::CompressBound(std::uint32_t pSourceLength) const {
    return static_cast<std::uint32_t>(compressBound(pSourceLength));
}

int ZlibWrapper::Compress(std::uint8_t* pDest, std::uint32_t& pDestLength,
                          std::span<const std::uint8_t> pSource) const {
    uLongf destLength = pDestLength;
    const int status = compress(pDest, &destLength, pSource.data(), static_cast<uLong>(pSource.size()));
    pDestLength = static_cast<std::uint32_t>(destLength);
    return status;
}

void ZlibWrapper::AppendCompressed(std::span<const std::uint8_t> pSource, Bytes& pOut) const {
    if (pSource.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw Error("cannot compress " + std::to_string(pSource.size()) + " bytes: larger than an SWF file can hold");
    }
    const std::size_t start = pOut.size();
    std::uint32_t length = CompressBound(static_cast<std::uint32_t>(pSource.size()));
    pOut.resize(start + length);
    const int status = Compress(pOut.data() + start, length, pSource);
    if (status != Z_OK) {
        pOut.resize(start);
        throw Error(std::string("cannot compress: ") + zError(status));
    }
    pOut.resize(start + length);
}

}  // namespace veldrin
