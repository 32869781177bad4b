#pragma once

#include <cstddef>
#include <cstdint>

namespace veldrin {

// The id rule of the movie. Each image takes three consecutive character ids
// (its bitmap, the shape filled with it, the sprite that holds the shape) and
// one depth on the stage. Both counters start at 1; ids are 16-bit.
struct ImageIds {
    std::uint16_t Bitmap;
    std::uint16_t Shape;
    std::uint16_t Sprite;
    std::uint16_t Depth;
};

constexpr std::int32_t kFirstId = 1;
constexpr std::int32_t kFirstDepth = 1;
constexpr std::int32_t kIdsPerImage = 3;

// How many more images fit when pNextId is the next free character id: the
// sprite of the last one must still be a 16-bit id.
constexpr std::size_t RoomForImages(std::int32_t pNextId) {
    const std::int32_t room = (0xFFFF - pNextId + 1) / kIdsPerImage;
    return room > 0 ? static_cast<std::size_t>(room) : 0;
}

constexpr std::int32_t kMaxImages = static_cast<std::int32_t>(RoomForImages(kFirstId));

// The ids of the image whose bitmap has the id pBitmap, at pDepth.
constexpr ImageIds ImageIdsOf(std::uint16_t pBitmap, std::uint16_t pDepth) {
    return {pBitmap, static_cast<std::uint16_t>(pBitmap + 1), static_cast<std::uint16_t>(pBitmap + 2), pDepth};
}

// The ids of the image pAhead places after the next one, the counters
// standing at pNextId and pNextDepth. Only for images that fit
// (pAhead < RoomForImages(pNextId)).
constexpr ImageIds ImageIdsAt(std::int32_t pNextId, std::int32_t pNextDepth, std::size_t pAhead) {
    const auto ahead = static_cast<std::int32_t>(pAhead);
    return ImageIdsOf(static_cast<std::uint16_t>(pNextId + kIdsPerImage * ahead),
                      static_cast<std::uint16_t>(pNextDepth + ahead));
}

}  // namespace veldrin
