/*
 * Rebuilds the pixels a player would show from a bitmap tag body, so tests can compare pixels
 * rather than bytes. ShownPixels picks the decoding by tag code. Lossless bodies are parsed field
 * by field and inflated. JPEG3 decodes the leading image bytes first, then overwrites each pixel's
 * alpha from a separately inflated plane. Any other tag code throws.
 */
#pragma once

// A bitmap tag's body read back the way a player shows it: premultiplied
// RGBA, top row first. JPEG colour (DefineBitsJPEG3) is decoded by TurboJPEG
// through imaging, lossless data inflated, a PNG (DefineBitsJPEG2) decoded and
// premultiplied as a player does.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "encoder/tag_code.h"
#include "imaging/imaging.h"
#include "zlib_test_util.h"

namespace veldrin::test {

inline std::uint32_t ReadU32(const std::vector<std::uint8_t>& pData, std::size_t pAt) {
    // Little-endian. The top byte is widened to uint32 first because an int shifted left by 24
    // could overflow into the sign bit.
    return pData[pAt] | pData[pAt + 1] << 8 | pData[pAt + 2] << 16 | static_cast<std::uint32_t>(pData[pAt + 3]) << 24;
}

inline RgbaImage LosslessToRgba(const std::vector<std::uint8_t>& pBody) {
    // Header as read: a format byte, then width and height as 16-bit little-endian. Format 3 adds
    // a colour-count byte before its zlib data.
    const std::uint8_t format = pBody.at(0);
    RgbaImage image{static_cast<std::uint32_t>(pBody.at(1) | pBody.at(2) << 8),
                    static_cast<std::uint32_t>(pBody.at(3) | pBody.at(4) << 8),
                    {}};
    const std::size_t pixels = std::size_t{image.Width} * image.Height;
    if (format == 5) {
        const std::vector<std::uint8_t> argb = Inflate(pBody, 5);
        if (argb.size() != pixels * 4) {
            throw std::runtime_error("ARGB data of the wrong size");
        }
        for (std::size_t i = 0; i < pixels; ++i) {
            // Each stored pixel is four bytes with alpha first. Moving the first byte to the end
            // gives RGBA.
            image.Pixels.insert(image.Pixels.end(), {argb[4 * i + 1], argb[4 * i + 2], argb[4 * i + 3], argb[4 * i]});
        }
        return image;
    }
    if (format != 3) {
        throw std::runtime_error("unknown bitmap format");
    }
    // The byte holds the count minus one, so 0 means one colour and 255 means 256.
    const std::size_t colours = std::size_t{pBody.at(5)} + 1;
    const std::vector<std::uint8_t> data = Inflate(pBody, 6);
    // Index rows are padded to a multiple of four bytes, so a width of 5 takes 8 bytes per row.
    const std::size_t row = (std::size_t{image.Width} + 3) & ~std::size_t{3};
    if (data.size() != colours * 4 + row * image.Height) {
        throw std::runtime_error("colour-mapped data of the wrong size");
    }
    for (std::size_t y = 0; y < image.Height; ++y) {
        for (std::size_t x = 0; x < image.Width; ++x) {
            // Indices follow the 4-byte-per-colour table. Each index selects an entry that is
            // copied into the image unchanged.
            const std::size_t index = data[colours * 4 + y * row + x];
            if (index >= colours) {
                throw std::runtime_error("index past the colour table");
            }
            image.Pixels.insert(image.Pixels.end(), data.begin() + static_cast<long>(4 * index),
                                data.begin() + static_cast<long>(4 * index + 4));
        }
    }
    return image;
}

inline RgbaImage ShownPixels(TagCode pTag, const std::vector<std::uint8_t>& pBody) {
    switch (pTag) {
    case TagCode::DefineBitsLossless2:
        return LosslessToRgba(pBody);
    case TagCode::DefineBitsJPEG2: {
        RgbaImage image = DecodeImage(pBody, "tag 21");
        PremultiplyAlpha(image);
        return image;
    }
    case TagCode::DefineBitsJPEG3: {
        // The first four bytes give the length of the image data. The zlib alpha plane starts
        // right after it, at 4 + offset.
        const std::uint32_t offset = ReadU32(pBody, 0);
        RgbaImage image =
            DecodeImage(std::vector<std::uint8_t>(pBody.begin() + 4, pBody.begin() + 4 + offset), "tag 35");
        const std::vector<std::uint8_t> alpha = Inflate(pBody, 4 + offset);
        // Bounded by both lengths, so an alpha plane that is too short or too long cannot write
        // past the pixels.
        for (std::size_t i = 0; i < alpha.size() && 4 * i + 3 < image.Pixels.size(); ++i) {
            image.Pixels[4 * i + 3] = alpha[i];
        }
        return image;
    }
    default:
        throw std::runtime_error("not a bitmap tag");
    }
}

}  // namespace veldrin::test
