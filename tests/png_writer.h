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
    const auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) {
            v.push_back(static_cast<std::uint8_t>(x >> s));
        }
    };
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
    for (std::uint32_t y = 0; y < pHeight; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = pRgba.begin() + static_cast<long>(y * pWidth * 4);
        raw.insert(raw.end(), row, row + static_cast<long>(pWidth * 4));
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> idat(size);
    compress(idat.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    idat.resize(size);
    chunk("IDAT", idat);
    chunk("IEND", {});
    return out;
}

inline void WriteFile(const std::filesystem::path& pPath, const std::vector<std::uint8_t>& pBytes) {
    std::ofstream(pPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(pBytes.data()), static_cast<std::streamsize>(pBytes.size()));
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace veldrin::test
