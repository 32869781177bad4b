/*
 * Wraps DecodeImage so a refusal can be caught as its Error text or checked as a gtest assertion,
 * with the path or given name as the prefix every message must start with. Pixel helpers index the
 * decoder's RGBA bytes, four per pixel, row by row. The PNG helpers read and write big-endian
 * words at fixed offsets after the signature, so they work only on data whose first chunk is IHDR.
 */
#pragma once

// Helpers the imaging tests share: decoding files, refusals, alpha counts,
// corpus listings and facts read straight from PNG chunks.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "hex.h"
#include "imaging/imaging.h"
#include "test_files.h"

namespace veldrin::test {

using Bytes = std::vector<std::uint8_t>;

inline RgbaImage DecodeFile(const std::filesystem::path& pFile) {
    return DecodeImage(ReadFileBytes(pFile), pFile.string());
}

// The Error text of decoding pData as pName, or "" if it decoded.
inline std::string DecodeError(const Bytes& pData, const std::string& pName) {
    try {
        DecodeImage(pData, pName);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Refused with a message that starts with the file name and holds pFragment.
inline ::testing::AssertionResult Refused(const Bytes& pData, const std::string& pName, const std::string& pFragment) {
    const std::string message = DecodeError(pData, pName);
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    if (message.rfind(pName + ": ", 0) == 0 && message.find(pFragment) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected \"" << pName << ": ..." << pFragment << "...\", got \"" << message
                                         << "\"";
}

inline ::testing::AssertionResult Refused(const std::filesystem::path& pFile, const std::string& pFragment) {
    return Refused(ReadFileBytes(pFile), pFile.string(), pFragment);
}

inline std::uint8_t AlphaAt(const RgbaImage& pImage, std::uint32_t pX, std::uint32_t pY) {
    // In a 75-wide image, (2,1) is pixel 77 and its alpha byte is 311; std::size_t{pY} widens
    // before the multiply so large images do not wrap in 32 bits.
    return pImage.Pixels[(std::size_t{pY} * pImage.Width + pX) * 4 + 3];
}

inline std::size_t CountAlpha(const RgbaImage& pImage, std::uint8_t pAlpha) {
    const Bytes plane = AlphaPlane(pImage);
    return static_cast<std::size_t>(std::count(plane.begin(), plane.end(), pAlpha));
}

inline double MeanAbsDifference(const Bytes& pA, const Bytes& pB) {
    double sum = 0;
    for (std::size_t i = 0; i < pA.size(); ++i) {
        // The bytes promote to int before subtracting, so the difference can go negative before
        // abs; pB must be at least as long as pA.
        sum += std::abs(pA[i] - pB[i]);
    }
    return sum / static_cast<double>(pA.size());
}

// Sorted names of the corpus files in pFolder ending in pExtension.
inline std::vector<std::string> CorpusFiles(const std::string& pFolder, const std::string& pExtension,
                                            const std::function<bool(const std::string&)>& pKeep) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload turns a missing folder into an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(pFolder), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == pExtension && pKeep(name)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Goes by the first letter only: any name starting with 'x' counts as corrupt.
inline bool IsCorruptPng(const std::string& pName) { return pName[0] == 'x'; }

inline std::vector<std::string> ValidPngs() {
    return CorpusFiles("pngsuite", ".png", [](const std::string& pName) { return !IsCorruptPng(pName); });
}

inline std::vector<std::string> CorruptPngs() { return CorpusFiles("pngsuite", ".png", IsCorruptPng); }

inline std::string TestNameOf(const ::testing::TestParamInfo<std::string>& pInfo) {
    std::string name = std::filesystem::path(pInfo.param).stem().string();
    // Every character that is not a letter or digit becomes '_', since gtest names allow only
    // those.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

inline std::uint32_t BigEndian32(const Bytes& pData, std::size_t pAt) {
    return static_cast<std::uint32_t>(pData[pAt]) << 24 | static_cast<std::uint32_t>(pData[pAt + 1]) << 16 |
           static_cast<std::uint32_t>(pData[pAt + 2]) << 8 | pData[pAt + 3];
}

inline void PutBigEndian32(Bytes& pData, std::size_t pAt, std::uint32_t pValue) {
    for (int i = 0; i < 4; ++i) {
        pData[pAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pValue >> (24 - 8 * i));
    }
}

struct PngFacts {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    bool HasAlpha = false;  // an alpha channel or a tRNS chunk
};

// Read straight from the chunks, independently of the decoder.
inline PngFacts ReadPngFacts(const Bytes& pData) {
    // Width and height are the first two words of IHDR's data, at bytes 16 and 20; byte 25 is its
    // colour type, whose bit 4 marks an alpha channel.
    PngFacts facts{BigEndian32(pData, 16), BigEndian32(pData, 20), (pData[25] & 4) != 0};
    // Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, so the next one
    // starts 12 + length bytes on: from IHDR at 8 with length 13, the next is at 33.
    for (std::size_t at = 8; at + 8 <= pData.size(); at += 12 + BigEndian32(pData, at)) {
        facts.HasAlpha = facts.HasAlpha || std::string(pData.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                       pData.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "tRNS";
    }
    return facts;
}

// A PNG whose IHDR claims pWidth x pHeight, with a correct CRC; the pixel data stays basn6a08's.
inline Bytes PngClaiming(std::uint32_t pWidth, std::uint32_t pHeight) {
    Bytes data = ReadFileBytes(Corpus("pngsuite/basn6a08.png"));
    PutBigEndian32(data, 16, pWidth);
    PutBigEndian32(data, 20, pHeight);
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
    // right after them at 29.
    PutBigEndian32(data, 29, static_cast<std::uint32_t>(crc32(0, data.data() + 12, 17)));
    return data;
}

}  // namespace veldrin::test
