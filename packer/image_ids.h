#pragma once

#include <cstddef>
#include <cstdint>

namespace veldrin {

// The id rule of the movie. An image of P pictures (1 for a still image, one
// per distinct picture of an animation) takes 2P + 1 consecutive character
// ids: each picture's bitmap and the shape filled with it, in turn, then the
// sprite that shows the shapes; and one depth on the stage. A still image so
// takes three (bitmap, shape, sprite). Both counters start at 1; ids are
// 16-bit, so the movie's id budget is 65,535.
struct ImageIds {
    std::uint16_t Bitmap;
    std::uint16_t Shape;
    std::uint16_t Sprite;
    std::uint16_t Depth;
    std::uint16_t Pictures = 1;

    // Picture pIndex's (from 0) bitmap and shape; picture 0's are Bitmap and Shape.
    constexpr std::uint16_t BitmapOf(std::size_t pIndex) const {
        return static_cast<std::uint16_t>(Bitmap + 2 * pIndex);
    }
    constexpr std::uint16_t ShapeOf(std::size_t pIndex) const {
        return static_cast<std::uint16_t>(BitmapOf(pIndex) + 1);
    }
};

constexpr std::int32_t kFirstId = 1;
constexpr std::int32_t kFirstDepth = 1;
constexpr std::int32_t kIdBudget = 0xFFFF;

// The character ids an image of pPictures pictures takes.
constexpr std::int64_t IdsFor(std::size_t pPictures) { return 2 * static_cast<std::int64_t>(pPictures) + 1; }

constexpr std::int32_t kIdsPerImage = static_cast<std::int32_t>(IdsFor(1));

// How many character ids are left when pNextId is the next free one.
constexpr std::int64_t IdsLeft(std::int32_t pNextId) {
    const std::int64_t left = std::int64_t{kIdBudget} - pNextId + 1;
    return left > 0 ? left : 0;
}

// How many more images fit when pNextId is the next free character id, each
// taking the fewest ids an image takes: the sprite of the last one must
// still be a 16-bit id.
constexpr std::size_t RoomForImages(std::int32_t pNextId) {
    return static_cast<std::size_t>(IdsLeft(pNextId) / kIdsPerImage);
}

constexpr std::int32_t kMaxImages = static_cast<std::int32_t>(RoomForImages(kFirstId));

// The ids of the image of pPictures pictures whose first bitmap has the id pBitmap, at pDepth.
constexpr ImageIds ImageIdsOf(std::uint16_t pBitmap, std::uint16_t pDepth, std::uint16_t pPictures = 1) {
    return {pBitmap, static_cast<std::uint16_t>(pBitmap + 1),
            static_cast<std::uint16_t>(pBitmap + IdsFor(pPictures) - 1), pDepth, pPictures};
}

// The ids of the still image pAhead places after the next one, the counters
// standing at pNextId and pNextDepth and every image between still. Only for
// images that fit (pAhead < RoomForImages(pNextId)).
constexpr ImageIds ImageIdsAt(std::int32_t pNextId, std::int32_t pNextDepth, std::size_t pAhead) {
    const auto ahead = static_cast<std::int32_t>(pAhead);
    return ImageIdsOf(static_cast<std::uint16_t>(pNextId + kIdsPerImage * ahead),
                      static_cast<std::uint16_t>(pNextDepth + ahead));
}

}  // namespace veldrin
