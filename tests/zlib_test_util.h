#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace veldrin::test {

// Partly compressible, partly random bytes: long matches, literals and
// stretches that do not shrink, like a movie of JPEG data and alpha planes.
inline std::vector<std::uint8_t> MixedBytes(std::size_t pSize, std::uint32_t pSeed) {
    std::vector<std::uint8_t> data(pSize);
    for (std::size_t i = 0; i < pSize; ++i) {
        pSeed = pSeed * 1103515245u + 12345u;
        data[i] = static_cast<std::uint8_t>((i / 4096) % 3 == 0 ? pSeed >> 24 : i / 100 + (i % 7 == 0));
    }
    return data;
}

// Inflates a complete zlib stream; throws unless the stream is whole and
// nothing follows it.
inline std::vector<std::uint8_t> Inflate(const std::uint8_t* pData, std::size_t pSize) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        throw std::runtime_error("inflateInit");
    }
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    zs.next_in = const_cast<Bytef*>(pData);
    zs.avail_in = static_cast<uInt>(pSize);
    int status = Z_OK;
    while (status == Z_OK) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        status = inflate(&zs, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    }
    const bool whole = status == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    if (!whole) {
        throw std::runtime_error("not one complete zlib stream");
    }
    return out;
}

inline std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& pData, std::size_t pFrom = 0) {
    return Inflate(pData.data() + pFrom, pData.size() - pFrom);
}

// Stock zlib's one-shot compress() at the default level: the stream every
// road of the encoder must give byte for byte.
inline std::vector<std::uint8_t> StockCompress(const std::vector<std::uint8_t>& pData) {
    uLongf size = compressBound(static_cast<uLong>(pData.size()));
    std::vector<std::uint8_t> out(size);
    if (compress(out.data(), &size, pData.data(), static_cast<uLong>(pData.size())) != Z_OK) {
        throw std::runtime_error("compress");
    }
    out.resize(size);
    return out;
}

}  // namespace veldrin::test
