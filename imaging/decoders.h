#pragma once

// The per-format decoders behind DecodeImage, and the size rules they share.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "imaging/imaging.h"

namespace veldrin {

// The file errors that reading and probing share.
[[noreturn]] void ThrowCannotRead(const std::filesystem::path& pFile, int pErrno);
[[noreturn]] void ThrowNotAnImage(const std::string& pName);
[[noreturn]] void ThrowTooLarge(const std::filesystem::path& pFile, std::uintmax_t pSize);

// Throws Error unless W x H is non-empty and within kMaxSide and kMaxPixels.
// Every decoder calls it on the header's size, before allocating pixels.
void CheckImageSize(std::uint64_t pWidth, std::uint64_t pHeight, const std::string& pName);

// Throw Error "<name>: truncated <format> data: ..." when the data cannot
// hold the pixels its header declares however well it is compressed
// (data_bounds.cpp gives each bound); a file whose header cannot be walked
// passes, for its decoder to judge. Each decoder calls its own before it
// allocates pixels.
void CheckPngDataHoldsPixels(std::span<const std::uint8_t> pData, const std::string& pName);
void CheckJpegDataHoldsPixels(std::span<const std::uint8_t> pData, const std::string& pName);
void CheckGifDataHoldsPixels(std::span<const std::uint8_t> pData, const std::string& pName);

// Exact round(a * b / 255) for 8-bit a and b, without a division. Every
// intermediate value stays below 2^16 (the vector premultiplication relies on
// it). Premultiplying by alpha and CMYK to RGB both use it.
inline std::uint8_t MulDiv255(unsigned pA, unsigned pB) {
    const unsigned product = pA * pB + 128;
    return static_cast<std::uint8_t>((product + (product >> 8)) >> 8);
}

// A checked image of W x H pixels, every byte 0. Cleared in bands, a stop
// looked for between them: first touching a large buffer takes a while.
RgbaImage MakeRgbaImage(std::uint32_t pWidth, std::uint32_t pHeight, const std::string& pName,
                        const std::stop_token& pStop = {});

// What decoded pixels hold before a profile applies: colour, or grey expanded
// to R = G = B.
enum class DecodedColour { Rgb, Grey };

// Converts pImage's colour from the ICC profile pProfile to sRGB, in place,
// alpha untouched. A profile Little CMS cannot read, one for another colour
// space than pColour, and one that acts as sRGB leave the pixels as they are.
void ConvertProfileToSrgb(RgbaImage& pImage, std::span<const std::uint8_t> pProfile, DecodedColour pColour,
                          const std::stop_token& pStop);
// Whether ConvertProfileToSrgb would move any colour: false for no profile,
// an sRGB one (told by what it does, not by its name) and those it ignores.
bool ProfileMovesColours(std::span<const std::uint8_t> pProfile, DecodedColour pColour);

// The same for CMYK pixels as TurboJPEG gives them (pInverted: Adobe's, 0 is
// full ink), which become opaque RGBA. False, pixels untouched, when the
// profile is not a usable CMYK one.
bool ConvertCmykProfileToSrgb(RgbaImage& pImage, std::span<const std::uint8_t> pProfile, bool pInverted,
                              const std::stop_token& pStop);

// A JPEG's ICC profile from its APP2 segments, reassembled; empty when there
// is none or its parts do not make one whole.
std::vector<std::uint8_t> JpegIccProfile(std::span<const std::uint8_t> pData);

RgbaImage DecodePng(std::span<const std::uint8_t> pData, const std::string& pName, const std::stop_token& pStop);
RgbaImage DecodeJpeg(std::span<const std::uint8_t> pData, const std::string& pName, const std::stop_token& pStop);
RgbaImage DecodeGif(std::span<const std::uint8_t> pData, const std::string& pName, const std::stop_token& pStop);

}  // namespace veldrin
