#pragma once

#include <string>

#include "imaging/imaging.h"
#include "packer/packer.h"

namespace veldrin {

// The pixels an encoded bitmap holds, as a player reads them from the movie:
// colour premultiplied by alpha (each channel at most its alpha, as players
// clamp it), top row first. What a preview of the movie shows, decoded from
// the very bytes that are written. Throws Error naming pName when the bytes
// are damaged.
RgbaImage DecodeEncodedBitmap(const EncodedBitmap& pBitmap, const std::string& pName);

}  // namespace veldrin
