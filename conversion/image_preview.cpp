/*
 * Lets a front end preview an image without building a movie, by calling the packer's own decoding
 * and symbol assembly. It gives the file's pixels (straight or premultiplied), the pixels an
 * encoded bitmap decodes back to, and the symbol facts a still or animated image produces when
 * assembled as the movie's first image.
 */
#include "conversion/image_preview.h"

#include <utility>

#include "packer/animation.h"
#include "packer/bitmap_readback.h"
#include "packer/image_ids.h"

namespace veldrin {

RgbaImage DecodeImageFile(const std::filesystem::path& pFile, std::stop_token pStop) {
    return DecodeImage(ReadImageFile(pFile, pStop), pFile.string(), pStop);
}

RgbaImage PremultipliedImageFile(const std::filesystem::path& pFile, std::stop_token pStop) {
    RgbaImage image = DecodeImageFile(pFile, std::move(pStop));
    PremultiplyAlpha(image);
    return image;
}

RgbaImage MoviePixels(const EncodedBitmap& pBitmap, const std::string& pName) {
    return DecodeEncodedBitmap(pBitmap, pName);
}

SymbolFacts SymbolFactsOf(const EncodedBitmap& pBitmap, std::u16string_view pInstanceName) {
    // The bitmap is assembled as if it were the first image (first id, first depth, index 0), and
    // only its Facts are kept.
    return AssembleImageSymbol(pBitmap, pInstanceName, ImageIdsAt(kFirstId, kFirstDepth, 0)).Facts;
}

std::optional<AnimatedSymbol> AnimatedSymbolOf(const std::filesystem::path& pFile, std::u16string_view pInstanceName,
                                               const EncodingOptions& pOptions, bool pPictures, std::stop_token pStop) {
    const std::optional<AnimatedImage> image = ReadAnimation(pFile, pOptions, pStop);
    if (!image) {
        return std::nullopt;
    }
    // The ids' values do not change the bytes; as the first image, they fit any animation a movie can hold.
    const auto pictures = static_cast<std::uint16_t>(image->Plan.PictureFrames.size());
    const ImageIds ids =
        ImageIdsOf(static_cast<std::uint16_t>(kFirstId), static_cast<std::uint16_t>(kFirstDepth), pictures);
    AnimatedSymbol symbol;
    PictureObserver observe;
    if (pPictures) {
        // This runs once per picture during streaming, decoding it back as a player would and
        // recording how many movie frames it lasts. Without pPictures the observer stays empty.
        observe = [&symbol, &pFile](const EncodedBitmap& pBitmap, std::uint32_t pFrames) {
            symbol.Pictures.push_back(DecodeEncodedBitmap(pBitmap, pFile.string()));
            symbol.PictureFrames.push_back(pFrames);
        };
    }
    symbol.Facts = StreamAnimatedSymbol(
        *image, pInstanceName, pOptions, ids, [](std::span<const std::uint8_t>) {}, pStop, observe);
    return symbol;
}

}  // namespace veldrin
