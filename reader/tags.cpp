#include "reader/tags.h"

#include <algorithm>
#include <array>
#include <utility>

namespace veldrin {

namespace {

constexpr std::array<std::pair<std::uint16_t, std::string_view>, 26> kNames = {{
    {tag::End, "End"},
    {tag::ShowFrame, "ShowFrame"},
    {tag::DefineShape, "DefineShape"},
    {tag::PlaceObject, "PlaceObject"},
    {tag::RemoveObject, "RemoveObject"},
    {tag::DefineBits, "DefineBits"},
    {tag::DefineButton, "DefineButton"},
    {tag::DefineText, "DefineText"},
    {tag::DefineBitsLossless, "DefineBitsLossless"},
    {tag::DefineBitsJPEG2, "DefineBitsJPEG2"},
    {tag::DefineShape2, "DefineShape2"},
    {tag::PlaceObject2, "PlaceObject2"},
    {tag::RemoveObject2, "RemoveObject2"},
    {tag::DefineShape3, "DefineShape3"},
    {tag::DefineText2, "DefineText2"},
    {tag::DefineButton2, "DefineButton2"},
    {tag::DefineBitsJPEG3, "DefineBitsJPEG3"},
    {tag::DefineBitsLossless2, "DefineBitsLossless2"},
    {tag::DefineEditText, "DefineEditText"},
    {tag::DefineSprite, "DefineSprite"},
    {tag::DefineMorphShape, "DefineMorphShape"},
    {tag::DefineVideoStream, "DefineVideoStream"},
    {tag::PlaceObject3, "PlaceObject3"},
    {tag::DefineShape4, "DefineShape4"},
    {tag::DefineMorphShape2, "DefineMorphShape2"},
    {tag::DefineBitsJPEG4, "DefineBitsJPEG4"},
}};

bool OneOf(std::uint16_t pCode, std::initializer_list<std::uint16_t> pCodes) {
    return std::find(pCodes.begin(), pCodes.end(), pCode) != pCodes.end();
}

}  // namespace

std::string TagName(std::uint16_t pCode) {
    const auto* known = std::find_if(kNames.begin(), kNames.end(), [&](const auto& p) { return p.first == pCode; });
    return known != kNames.end() ? std::string(known->second) : "tag " + std::to_string(pCode);
}

TagRef ReadTag(Cursor& pCursor) {
    TagRef tag;
    tag.Start = pCursor.Position();
    const std::uint16_t head = pCursor.U16("a tag header");
    tag.Code = static_cast<std::uint16_t>(head >> 6);
    std::uint32_t length = head & 0x3Fu;
    if (length == 0x3F) {
        length = pCursor.U32("the length of " + TagName(tag.Code));
    }
    tag.Body = pCursor.Position();
    if (length > pCursor.Left()) {
        pCursor.Fail(tag.Start, TagName(tag.Code) + " declares " + std::to_string(length) + " bytes, but only " +
                                    std::to_string(pCursor.Left()) + " are left");
    }
    pCursor.Skip(length, TagName(tag.Code));
    tag.End = pCursor.Position();
    return tag;
}

Cursor BodyOf(std::span<const std::uint8_t> pMovie, const TagRef& pTag) {
    return Cursor(pMovie, pTag.Body, pTag.End, TagName(pTag.Code) + " at byte " + std::to_string(pTag.Start),
                  "the tag");
}

bool IsShape(std::uint16_t pCode) {
    return OneOf(pCode, {tag::DefineShape, tag::DefineShape2, tag::DefineShape3, tag::DefineShape4});
}

bool IsBitmap(std::uint16_t pCode) {
    return OneOf(pCode, {tag::DefineBits, tag::DefineBitsJPEG2, tag::DefineBitsJPEG3, tag::DefineBitsJPEG4,
                         tag::DefineBitsLossless, tag::DefineBitsLossless2});
}

bool DefinesCharacter(std::uint16_t pCode) {
    return IsShape(pCode) || IsBitmap(pCode) ||
           OneOf(pCode, {tag::DefineSprite, tag::DefineButton, tag::DefineButton2, tag::DefineText, tag::DefineText2,
                         tag::DefineEditText, tag::DefineMorphShape, tag::DefineMorphShape2, tag::DefineVideoStream});
}

Placement ReadPlacement(std::span<const std::uint8_t> pMovie, const TagRef& pTag) {
    Cursor body = BodyOf(pMovie, pTag);
    Placement placement;
    if (pTag.Code == tag::PlaceObject) {
        placement.Character = body.U16("the character id");
        placement.Depth = body.U16("the depth");
        return placement;
    }
    const std::uint8_t flags = body.U8("the flags");
    const std::uint8_t flags3 = pTag.Code == tag::PlaceObject3 ? body.U8("the second flags") : 0;
    const bool hasCharacter = (flags & 0x02) != 0;
    placement.Depth = body.U16("the depth");
    if ((flags3 & 0x08) != 0 || ((flags3 & 0x10) != 0 && hasCharacter)) {
        body.CString("the class name");
    }
    if (hasCharacter) {
        placement.Character = body.U16("the character id");
    }
    if ((flags & 0x20) == 0) {
        return placement;  // no name: the rest does not matter here
    }
    if ((flags & 0x04) != 0) {
        SkipMatrix(body);
    }
    if ((flags & 0x08) != 0) {
        SkipColorTransform(body, true);
    }
    if ((flags & 0x10) != 0) {
        body.U16("the ratio");
    }
    placement.Name = body.CString("the name");
    return placement;
}

std::vector<std::uint16_t> SpriteCharacters(std::span<const std::uint8_t> pMovie, const TagRef& pSprite) {
    Cursor body = BodyOf(pMovie, pSprite);
    body.U16("the sprite id");
    body.U16("the frame count");
    std::vector<std::uint16_t> characters;
    while (!body.AtEnd()) {
        const TagRef inner = ReadTag(body);
        if (inner.Code == tag::End) {
            break;
        }
        if (OneOf(inner.Code, {tag::PlaceObject, tag::PlaceObject2, tag::PlaceObject3})) {
            if (const auto character = ReadPlacement(pMovie, inner).Character) {
                characters.push_back(*character);
            }
        }
    }
    return characters;
}

}  // namespace veldrin
