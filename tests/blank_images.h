#pragma once

// Blank images at the best their format's coding can do, made at test time:
// the files that carry the most pixels for their bytes, against which the
// decoders' "too short for its pixels" bounds are tried; and real files
// altered to claim more pixels than they hold.

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace veldrin::test {

namespace blank_detail {

inline void PutBigEndian(std::vector<std::uint8_t>& pOut, std::uint32_t pValue, int pBytes) {
    for (int shift = 8 * (pBytes - 1); shift >= 0; shift -= 8) {
        pOut.push_back(static_cast<std::uint8_t>(pValue >> shift));
    }
}

inline void PngChunk(std::ofstream& pFile, const char* pType, const std::vector<std::uint8_t>& pData) {
    std::vector<std::uint8_t> chunk;
    PutBigEndian(chunk, static_cast<std::uint32_t>(pData.size()), 4);
    chunk.insert(chunk.end(), pType, pType + 4);
    chunk.insert(chunk.end(), pData.begin(), pData.end());
    PutBigEndian(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))), 4);
    pFile.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
}

}  // namespace blank_detail

// A PNG of pWidth x pHeight pixels, every byte of its rows 0 (black, or
// transparent with alpha), deflated row by row at zlib's best level: nearly
// deflate's most, 1032 bytes for one. Written as it is made, so a huge image
// costs no memory.
inline void WriteBlankPng(const std::filesystem::path& pPath, std::uint32_t pWidth, std::uint32_t pHeight,
                          std::uint8_t pBitDepth = 1, std::uint8_t pColourType = 0) {
    using namespace blank_detail;
    std::ofstream file(pPath, std::ios::binary);
    file.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<std::uint8_t> ihdr;
    PutBigEndian(ihdr, pWidth, 4);
    PutBigEndian(ihdr, pHeight, 4);
    ihdr.insert(ihdr.end(), {pBitDepth, pColourType, 0, 0, 0});
    PngChunk(file, "IHDR", ihdr);
    if (pColourType == 3) {
        PngChunk(file, "PLTE", {0, 0, 0, 255, 255, 255});
    }
    static constexpr unsigned kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    const std::size_t rowBytes = 1 + (std::size_t{pWidth} * pBitDepth * kChannels[pColourType] + 7) / 8;
    const std::vector<std::uint8_t> row(rowBytes, 0);
    std::vector<std::uint8_t> out(std::size_t{1} << 20);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    for (std::uint32_t y = 0; y <= pHeight; ++y) {
        const int flush = y == pHeight ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = y == pHeight ? 0 : static_cast<uInt>(row.size());
        int status = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, flush);
            const std::size_t made = out.size() - stream.avail_out;
            if (made > 0) {
                PngChunk(file, "IDAT", std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<long>(made)));
            }
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    PngChunk(file, "IEND", {});
}

// A grey JPEG whose every 8x8 block costs the least its coding allows: with
// one-code Huffman tables, 2 bits in a baseline scan (DC difference 0, end of
// block) or 1 bit in a progressive file's DC scan, which is then its only
// scan. The pixels are mid-grey.
inline std::vector<std::uint8_t> BlankJpeg(std::uint16_t pWidth, std::uint16_t pHeight, bool pProgressive = false) {
    using blank_detail::PutBigEndian;
    std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    jpeg.insert(jpeg.end(), 64, 1);
    jpeg.insert(jpeg.end(), {0xFF, static_cast<std::uint8_t>(pProgressive ? 0xC2 : 0xC0), 0x00, 0x0B, 8});
    PutBigEndian(jpeg, pHeight, 2);
    PutBigEndian(jpeg, pWidth, 2);
    jpeg.insert(jpeg.end(), {1, 1, 0x11, 0});
    // One code of 1 bit in each table: DC category 0, and AC end of block.
    const std::vector<std::uint8_t> oneCode = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const std::uint8_t table : {std::uint8_t{0x00}, std::uint8_t{0x10}}) {
        if (table == 0x10 && pProgressive) {
            break;
        }
        jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0x00, 0x14, table});
        jpeg.insert(jpeg.end(), oneCode.begin(), oneCode.end());
    }
    jpeg.insert(jpeg.end(),
                {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, static_cast<std::uint8_t>(pProgressive ? 0 : 63), 0});
    const std::size_t blocks = std::size_t{(pWidth + 7u) / 8u} * ((pHeight + 7u) / 8u);
    jpeg.insert(jpeg.end(), (blocks * (pProgressive ? 1 : 2) + 7) / 8, 0);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// pJpeg's first frame header claiming pWidth x pHeight.
inline std::vector<std::uint8_t> JpegClaiming(std::vector<std::uint8_t> pJpeg, std::uint16_t pWidth,
                                              std::uint16_t pHeight) {
    std::size_t at = 2;
    while (at + 9 <= pJpeg.size() && !(pJpeg[at + 1] >= 0xC0 && pJpeg[at + 1] <= 0xC2)) {
        at += 2 + (std::size_t{pJpeg[at + 2]} << 8 | pJpeg[at + 3]);
    }
    pJpeg[at + 5] = static_cast<std::uint8_t>(pHeight >> 8);
    pJpeg[at + 6] = static_cast<std::uint8_t>(pHeight);
    pJpeg[at + 7] = static_cast<std::uint8_t>(pWidth >> 8);
    pJpeg[at + 8] = static_cast<std::uint8_t>(pWidth);
    return pJpeg;
}

// pGif's screen and its first frame, moved to 0,0, claiming pWidth x pHeight.
inline std::vector<std::uint8_t> GifClaiming(std::vector<std::uint8_t> pGif, std::uint16_t pWidth,
                                             std::uint16_t pHeight) {
    const auto put = [&pGif](std::size_t pAt, std::uint16_t pValue) {
        pGif[pAt] = static_cast<std::uint8_t>(pValue);
        pGif[pAt + 1] = static_cast<std::uint8_t>(pValue >> 8);
    };
    put(6, pWidth);
    put(8, pHeight);
    std::size_t at = 13 + ((pGif[10] & 0x80) != 0 ? 3u << ((pGif[10] & 7) + 1) : 0);
    while (at < pGif.size() && pGif[at] == 0x21) {  // extensions: label, then sub-blocks
        for (at += 2; at < pGif.size() && pGif[at] != 0; at += 1 + std::size_t{pGif[at]}) {
        }
        ++at;
    }
    for (const auto& [offset, value] : {std::pair{1, 0}, {3, 0}, {5, pWidth}, {7, pHeight}}) {
        put(at + static_cast<std::size_t>(offset), static_cast<std::uint16_t>(value));
    }
    return pGif;
}

}  // namespace veldrin::test
