// DefineSprite (one frame showing the shape, or an animation's frames) and
// the named PlaceObject2 of that sprite on the main timeline.
#include "encoder/tag_maker.h"

namespace veldrin {

namespace {
constexpr std::uint8_t kPlaceInner = 0x06;    // HasMatrix, HasCharacter
constexpr std::uint8_t kReplaceInner = 0x07;  // Move with HasCharacter: another shape at the depth
constexpr std::uint8_t kPlaceNamed = 0x26;    // HasName, HasMatrix, HasCharacter
constexpr std::uint8_t kIdentityMatrix = 0x00;
}  // namespace

Bytes TagMaker::GetDefineSprite(std::uint16_t pSpriteId, std::uint16_t pShapeId, std::uint16_t pDepth) const {
    ByteWriter out;
    const std::size_t tag = LongHeaderPlaceholder(out, TagCode::DefineSprite);
    out.U16(pSpriteId);  // Sprite ID
    out.U16(1);          // FrameCount
    ShortHeader(out, TagCode::PlaceObject2, 6);
    out.U8(kPlaceInner);
    out.U16(pDepth);
    out.U16(pShapeId);
    out.U8(kIdentityMatrix);
    ShortHeader(out, TagCode::ShowFrame, 0);
    ShortHeader(out, TagCode::End, 0);
    PatchLength(out, tag);
    return std::move(out).Take();
}

Bytes TagMaker::GetAnimatedSprite(std::uint16_t pSpriteId, std::span<const SpritePicture> pPictures,
                                  std::uint16_t pDepth) const {
    std::uint64_t frames = 0;
    for (const SpritePicture& picture : pPictures) {
        frames += picture.Frames;
    }
    ByteWriter out;
    const std::size_t tag = LongHeaderPlaceholder(out, TagCode::DefineSprite);
    out.U16(pSpriteId);
    out.U16(static_cast<std::uint16_t>(frames));  // FrameCount
    bool first = true;
    for (const SpritePicture& picture : pPictures) {
        ShortHeader(out, TagCode::PlaceObject2, 6);
        out.U8(first ? kPlaceInner : kReplaceInner);
        out.U16(pDepth);
        out.U16(picture.ShapeId);
        out.U8(kIdentityMatrix);
        for (std::uint32_t i = 0; i < picture.Frames; ++i) {
            ShortHeader(out, TagCode::ShowFrame, 0);
        }
        first = false;
    }
    ShortHeader(out, TagCode::End, 0);
    PatchLength(out, tag);
    return std::move(out).Take();
}

Bytes TagMaker::GetPlaceObject2(std::uint16_t pCharacterId, std::uint16_t pDepth, std::u16string_view pName) const {
    ByteWriter out;
    // Long form for every name length: readers rely on it.
    const std::size_t tag = LongHeaderPlaceholder(out, TagCode::PlaceObject2);
    out.U8(kPlaceNamed);
    out.U16(pDepth);  // the depth comes before the character
    out.U16(pCharacterId);
    out.U8(kIdentityMatrix);
    out.Utf8Z(pName);
    PatchLength(out, tag);
    return std::move(out).Take();
}

}  // namespace veldrin
