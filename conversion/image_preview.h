#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/bitmap_cache.h"
#include "imaging/imaging.h"
#include "packer/animation.h"  // kMovieFrameRate, which a preview plays at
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

// An animated image as the movie will hold it: its symbol's facts (every
// picture counted, the sprite's frames) and, when asked, each picture as a
// player reads it (premultiplied) with the movie frames it lasts.
struct AnimatedSymbol {
    SymbolFacts Facts;
    std::vector<RgbaImage> Pictures;
    std::vector<std::uint32_t> PictureFrames;
};
// Nullopt for an image that stays still: pOptions.Animate off, or no GIF of
// more than one frame. Each picture is encoded once and let go (kept decoded
// only with pPictures). Throws as packing the image would.
std::optional<AnimatedSymbol> AnimatedSymbolOf(const std::filesystem::path& pFile, std::u16string_view pInstanceName,
                                               const EncodingOptions& pOptions, bool pPictures,
                                               std::stop_token pStop = {});

}  // namespace veldrin
