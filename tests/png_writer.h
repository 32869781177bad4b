/*
 * Writes PNG files for tests. MakePng returns a small RGBA image built from given pixels.
 * WriteLargePng streams a generated gradient straight to a file. WriteFile and ReadFile move raw
 * bytes to and from a path. Both PNG builders emit the same layout: the signature, an IHDR for
 * 8-bit RGBA, zlib-compressed rows that each start with filter byte 0, and an empty IEND. Each
 * chunk is framed by a big-endian length and a CRC-32.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace veldrin::test {

// A minimal RGBA PNG writer, so that tests can make exact pixels without
// committing binary fixtures.
inline std::vector<std::uint8_t> MakePng(std::uint32_t pWidth, std::uint32_t pHeight,
                                         const std::vector<std::uint8_t>& pRgba) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends x as four bytes, most significant first, as PNG stores lengths and sizes; 258
    // becomes 00 00 01 02.
    const auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) {
            v.push_back(static_cast<std::uint8_t>(x >> s));
        }
    };
    // The length counts only the data, while the CRC covers the type and the data, so a bare IEND
    // is 12 bytes in all.
    const auto chunk = [&](const char* pType, const std::vector<std::uint8_t>& pData) {
        be32(out, static_cast<std::uint32_t>(pData.size()));
        std::vector<std::uint8_t> typed(pType, pType + 4);
        typed.insert(typed.end(), pData.begin(), pData.end());
        out.insert(out.end(), typed.begin(), typed.end());
        be32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    };
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, pWidth);
    be32(ihdr, pHeight);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    chunk("IHDR", ihdr);
    std::vector<std::uint8_t> raw;
    // Each scanline is a filter byte and pWidth*4 pixel bytes, so a 6x5 image compresses 5*(1+24)
    // = 150 bytes. pRgba must hold pWidth*pHeight*4 bytes, row after row.
    for (std::uint32_t y = 0; y < pHeight; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = pRgba.begin() + static_cast<long>(y) * pWidth * 4;
        raw.insert(raw.end(), row, row + static_cast<long>(pWidth) * 4);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> idat(size);
    compress(idat.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    idat.resize(size);
    chunk("IDAT", idat);
    chunk("IEND", {});
    return out;
}

// A large opaque RGBA PNG of colour gradients, written row by row (fast
// compression), so that a test can have an image that takes its decoder a
// while without building it in memory first.
inline void WriteLargePng(const std::filesystem::path& pPath, std::uint32_t pWidth, std::uint32_t pHeight) {
    std::ofstream file(pPath, std::ios::binary);
    const auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) {
            v.push_back(static_cast<std::uint8_t>(x >> s));
        }
    };
    const auto chunk = [&](const char* pType, const std::vector<std::uint8_t>& pData) {
        std::vector<std::uint8_t> out;
        be32(out, static_cast<std::uint32_t>(pData.size()));
        out.insert(out.end(), pType, pType + 4);
        out.insert(out.end(), pData.begin(), pData.end());
        be32(out, static_cast<std::uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(out.size() - 4))));
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    };
    file.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, pWidth);
    be32(ihdr, pHeight);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    std::vector<std::uint8_t> idat(1 << 20);
    // Each pass gives deflate the whole buffer and writes what it produced as one IDAT chunk. It
    // repeats while the buffer came back full, and under Z_FINISH until the stream ends, so one
    // zlib stream spans several IDAT chunks.
    const auto deflateInto = [&](int pFlush) {
        int status = Z_OK;
        do {
            stream.next_out = idat.data();
            stream.avail_out = static_cast<uInt>(idat.size());
            status = deflate(&stream, pFlush);
            const auto produced = static_cast<long>(idat.size() - stream.avail_out);
            if (produced > 0) {
                chunk("IDAT", std::vector<std::uint8_t>(idat.begin(), idat.begin() + produced));
            }
        } while (stream.avail_out == 0 || (pFlush == Z_FINISH && status != Z_STREAM_END));
    };
    // Index 0 is never written, so every row keeps filter none. The row can be refilled for each y
    // because a pass that leaves output space has consumed all of avail_in.
    std::vector<std::uint8_t> row(1 + std::size_t{pWidth} * 4);  // filter byte 0: none
    for (std::uint32_t y = 0; y < pHeight; ++y) {
        for (std::uint32_t x = 0; x < pWidth; ++x) {
            std::uint8_t* pixel = row.data() + 1 + 4 * std::size_t{x};
            // Channels keep only the low byte: at x=300, y=2 the pixel is R 44, G 2, B 46 (300 xor
            // 2 = 302), A 255.
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = static_cast<std::uint8_t>(x ^ y);
            pixel[3] = 255;
        }
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        deflateInto(Z_NO_FLUSH);
    }
    deflateInto(Z_FINISH);
    deflateEnd(&stream);
    chunk("IEND", {});
}

inline void WriteFile(const std::filesystem::path& pPath, const std::vector<std::uint8_t>& pBytes) {
    std::ofstream(pPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(pBytes.data()), static_cast<std::streamsize>(pBytes.size()));
}

// Reads the whole file in binary mode; a file that cannot be opened gives an empty vector.
inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace veldrin::test
