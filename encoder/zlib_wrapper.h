#pragma once

#include <cstdint>
#include <span>

#include "byte_writer.h"

namespace veldrin {

// The encoder's only road to zlib: one-shot compression at the default level.
class ZlibWrapper {
public:
    static ZlibWrapper& Instance();
    virtual ~ZlibWrapper() = default;
    ZlibWrapper(const ZlibWrapper&) = delete;
    ZlibWrapper& operator=(const ZlibWrapper&) = delete;

    std::uint32_t CompressBound(std::uint32_t pSourceLength) const;
    // zlib's compress(): pDestLength is the capacity in, the stream size out.
    // Returns zlib's status code.
    int Compress(std::uint8_t* pDest, std::uint32_t& pDestLength, std::span<const std::uint8_t> pSource) const;

    // Appends the zlib stream of pSource to pOut; throws Error with zlib's
    // message when zlib fails, so no truncated stream is ever handed on.
    void AppendCompressed(std::span<const std::uint8_t> pSource, Bytes& pOut) const;
    // The same stream for the pieces joined, without joining them first:
    // deflate's output does not depend on how its input is split.
    void AppendCompressed(std::span<const std::uint8_t> pFirst, std::span<const std::uint8_t> pSecond,
                          Bytes& pOut) const;

private:
    ZlibWrapper() = default;
};

}  // namespace veldrin
