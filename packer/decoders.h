#pragma once

// The per-format decoders behind DecodeImage, and the size rules they share.

#include <cstdint>
#include <span>
#include <string>

#include "packer/imaging.h"

namespace veldrin {

// Throws Error unless W x H is non-empty and within kMaxSide and kMaxPixels.
// Every decoder calls it on the header's size, before allocating pixels.
void CheckImageSize(std::uint64_t pWidth, std::uint64_t pHeight, const std::string& pName);

// A checked image of W x H pixels, every byte 0.
RgbaImage MakeRgbaImage(std::uint32_t pWidth, std::uint32_t pHeight, const std::string& pName);

RgbaImage DecodePng(std::span<const std::uint8_t> pData, const std::string& pName);
RgbaImage DecodeJpeg(std::span<const std::uint8_t> pData, const std::string& pName);
RgbaImage DecodeGif(std::span<const std::uint8_t> pData, const std::string& pName);

}  // namespace veldrin
