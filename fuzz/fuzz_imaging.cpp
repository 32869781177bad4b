// Arbitrary bytes through the imaging layer: content sniffing picks the
// decoder, and a decoded image goes on through everything the import does
// with it. Built once per format as well (VELDRIN_FUZZ_PREFIX): the format's
// signature is put in front of the input, so that no mutation is spent on
// finding it and each decoder gets the whole budget. The PNG one also mends
// every chunk CRC (VELDRIN_FUZZ_PNG_CRC): libpng stops at a wrong CRC, and
// almost every mutation makes one. A GIF's frames are also read one by one
// as animating reads them.

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

#ifdef VELDRIN_FUZZ_PNG_CRC
#include <zlib.h>
#endif

#include "base/error.h"
#include "imaging/imaging.h"

namespace {

#ifdef VELDRIN_FUZZ_PREFIX
constexpr std::uint8_t kPrefix[] = {VELDRIN_FUZZ_PREFIX};
#endif

#ifdef VELDRIN_FUZZ_PNG_CRC
std::uint32_t Be32(const std::uint8_t* pBytes) {
    return static_cast<std::uint32_t>(pBytes[0]) << 24 | static_cast<std::uint32_t>(pBytes[1]) << 16 |
           static_cast<std::uint32_t>(pBytes[2]) << 8 | pBytes[3];
}

// Chunks are length, type, data, CRC of type and data; the walk stops at the
// first length that runs past the end.
void MendChunkCrcs(std::vector<std::uint8_t>& pPng) {
    std::size_t at = 8;
    while (at + 12 <= pPng.size() && Be32(&pPng[at]) <= pPng.size() - at - 12) {
        const std::uint32_t length = Be32(&pPng[at]);
        const auto crc = static_cast<std::uint32_t>(crc32(0, &pPng[at + 4], length + 4));
        std::uint8_t* out = &pPng[at + 8 + length];
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at += 12 + std::size_t{length};
    }
}
#endif

std::vector<std::uint8_t> Input(const std::uint8_t* pData, std::size_t pSize) {
    std::vector<std::uint8_t> input;
#ifdef VELDRIN_FUZZ_PREFIX
    input.assign(std::begin(kPrefix), std::end(kPrefix));
#endif
    input.insert(input.end(), pData, pData + pSize);
#ifdef VELDRIN_FUZZ_PNG_CRC
    MendChunkCrcs(input);
#endif
    return input;
}

void Require(bool pCondition) {
    if (!pCondition) {
        std::abort();
    }
}

// Frames read before a GIF input is left: enough for every disposal to
// follow every other, few enough that a run stays fast.
constexpr std::size_t kGifFrames = 64;

// A GIF's frames as animating reads them: every picture the size of the
// screen, the first the one the still decoding gives. A later frame may be
// refused (an Error) where the still decoding had no need to read it.
void ExerciseFrames(std::span<const std::uint8_t> pInput, const veldrin::RgbaImage& pStill) {
    if (veldrin::SniffFormat(pInput) != veldrin::ImageFormat::Gif) {
        return;
    }
    veldrin::GifFrames frames(pInput, "fuzz");
    while (frames.Number() < kGifFrames && frames.Next()) {
        const veldrin::RgbaImage& picture = frames.Picture();
        Require(picture.Width == pStill.Width && picture.Height == pStill.Height);
        Require(picture.Pixels.size() == pStill.Pixels.size());
        Require(frames.Number() > 1 || picture.Pixels == pStill.Pixels);
    }
}

void Exercise(std::span<const std::uint8_t> pInput) {
    veldrin::RgbaImage image = veldrin::DecodeImage(pInput, "fuzz");
    try {
        ExerciseFrames(pInput, image);
    } catch (const veldrin::Error&) {
        // A broken later frame: refused with a message, the still image goes on.
    }
    const std::uint64_t pixels = std::uint64_t{image.Width} * image.Height;
    Require(image.Width >= 1 && image.Width <= veldrin::kMaxSide);
    Require(image.Height >= 1 && image.Height <= veldrin::kMaxSide);
    Require(pixels <= veldrin::kMaxPixels && image.Pixels.size() == pixels * 4);
    // The import's one-pass version must agree with the two separate steps.
    veldrin::RgbaImage separate = image;
    const std::vector<std::uint8_t> alpha = veldrin::AlphaPlane(separate);
    veldrin::PremultiplyAlpha(separate);
    Require(alpha.size() == pixels && veldrin::TakeAlphaAndPremultiply(image) == alpha);
    Require(image.Pixels == separate.Pixels);
    // The last input byte picks the quality, so the encoder sees the whole range and beyond.
    const auto quality = static_cast<std::int32_t>(pInput.back()) - 20;
    const std::vector<std::uint8_t> jpeg = veldrin::EncodeJpeg(image, quality, "fuzz");
    Require(jpeg.size() >= 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t pSize) {
    const std::vector<std::uint8_t> input = Input(pData, pSize);
    try {
        Exercise(input);
    } catch (const veldrin::Error&) {
        // Refusing bad input with a message is the expected outcome.
    }
    return 0;
}
