#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "conversion/bitmap_cache.h"
#include "imaging/imaging.h"
#include "packer/packer.h"

namespace veldrin {

// What a front end shows of an image before it converts: the file's own
// pixels, the movie's, and the bytes the image takes in the movie.

// The file decoded to straight RGBA, for a thumbnail and its pixel size.
// Throws as ReadImageFile and DecodeImage do.
RgbaImage DecodeImageFile(const std::filesystem::path& pFile, std::stop_token pStop = {});
// The same, premultiplied as the encoder premultiplies it: what the movie's
// pixels differ from only where JPEG lost detail.
RgbaImage PremultipliedImageFile(const std::filesystem::path& pFile, std::stop_token pStop = {});
// The pixels the movie holds for pBitmap, as a player reads them
// (premultiplied). Throws Error naming pName when the bytes are damaged.
RgbaImage MoviePixels(const EncodedBitmap& pBitmap, const std::string& pName);
// The facts of the symbol pBitmap becomes under pInstanceName: its bytes are
// the same at any position in the movie.
SymbolFacts SymbolFactsOf(const EncodedBitmap& pBitmap, std::u16string_view pInstanceName);

}  // namespace veldrin
