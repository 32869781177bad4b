#pragma once

// Animated GIFs as sprites of many frames. The movie runs at 15 frames per
// second; each GIF frame lasts as many movie frames as its delay rounds to,
// consecutive frames that show the same picture share one bitmap, and the
// sprite replaces the shape at its depth whenever the picture changes. The
// GIF's loop count is not kept: a sprite loops for as long as it is shown.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/imaging.h"
#include "packer/packer.h"

namespace veldrin {

constexpr std::uint32_t kMovieFrameRate = 15;

// Browsers show a frame of delay 0 or 1 (hundredths of a second) for 10.
constexpr std::uint32_t kShortestDelay = 10;

// The movie frames a GIF frame of pDelay hundredths of a second lasts:
// max(1, round(delay x 15 / 100)), a delay of 0 or 1 counting as 10.
constexpr std::uint32_t MovieFramesFor(std::uint32_t pDelay) {
    const std::uint64_t delay = pDelay <= 1 ? kShortestDelay : pDelay;
    const std::uint64_t frames = (delay * kMovieFrameRate + 50) / 100;
    return frames < 1 ? 1u : static_cast<std::uint32_t>(frames);
}

// The most frames a sprite holds: its frame count is 16-bit.
constexpr std::uint64_t kMaxSpriteFrames = 0xFFFF;

// What a first reading of an animated GIF learns: the movie frames of each
// distinct picture, in order (consecutive frames showing the same picture
// are one).
struct AnimationPlan {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::size_t GifFrames = 0;
    std::vector<std::uint32_t> PictureFrames;
    std::uint32_t MovieFrames() const;
};

// An animated GIF read whole and planned, ready to be packed.
struct AnimatedImage {
    std::filesystem::path FileName;
    Bytes File;
    AnimationPlan Plan;
};

// Reads every frame once, without encoding: a broken or cut-short frame, an
// animation longer than a sprite holds, or a picture larger than Veldrin
// accepts fails here, before anything of the image is written. Nullopt for
// a GIF of one frame, which stays a still image.
std::optional<AnimationPlan> PlanAnimation(std::span<const std::uint8_t> pFile, const std::string& pName,
                                           const std::stop_token& pStop);

// With pOptions.Animate, a GIF file of more than one frame, read and
// planned; any other file (and everything without Animate): nullopt, read no
// further than its header. Throws Error naming the file.
std::optional<AnimatedImage> ReadAnimation(const std::filesystem::path& pImageName, const EncodingOptions& pOptions,
                                           const std::stop_token& pStop);

// One picture encoded by pOptions' encoding and quality (keeping JPEG files
// plays no part); pFile is the file it came from, for a PNG kept as it is.
EncodedBitmap EncodePicture(std::span<const std::uint8_t> pFile, RgbaImage pImage, const EncodingOptions& pOptions,
                            const std::string& pName, const std::stop_token& pStop);

// Makes the animated image's tags with pIds (pIds.Pictures matching the
// plan's pictures) and hands them to pAppend as they are made: each
// picture's bitmap and shape, composited and encoded one at a time, then the
// sprite and its named placement. Returns the symbol's facts. pObserve, if
// given, sees each picture's bitmap and the movie frames it lasts (a preview
// plays them). pSmooth: the shapes' fills are the smoothed kind.
using TagAppender = std::function<void(std::span<const std::uint8_t>)>;
using PictureObserver = std::function<void(const EncodedBitmap&, std::uint32_t)>;
SymbolFacts StreamAnimatedSymbol(const AnimatedImage& pImage, std::u16string_view pInstanceName,
                                 const EncodingOptions& pOptions, const ImageIds& pIds, const TagAppender& pAppend,
                                 const std::stop_token& pStop, const PictureObserver& pObserve = {},
                                 bool pSmooth = false);

// Why pImageName's animation does not fit the ids left.
std::string IdBudgetMessage(const std::filesystem::path& pImageName, std::size_t pPictures, std::int64_t pIdsLeft);

}  // namespace veldrin
