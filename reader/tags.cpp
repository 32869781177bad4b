/*
 * Decodes the tags of a movie stream for the timeline reader. ReadTag reads a tag's header and
 * leaves the stream at the start of its body. PeekBody and BodyOf then wrap the start of that body
 * in a bounds-checked Cursor without moving the stream. ReadPlacement, ReadSprite and
 * ReadSymbolClasses take out the fields needed. Only ReadTag and ReadSprite move the stream, so
 * after a tag is handled the caller must Skip to its End.
 */
#include "reader/tags.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

namespace veldrin {

namespace {

// Searched in order by TagName, so it is used only to make messages; a code missing from it still
// reads as "tag N".
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 27> kNames = {{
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
    {tag::SymbolClass, "SymbolClass"},
    {tag::DefineShape4, "DefineShape4"},
    {tag::DefineMorphShape2, "DefineMorphShape2"},
    {tag::DefineBitsJPEG4, "DefineBitsJPEG4"},
}};

bool OneOf(std::uint16_t pCode, std::initializer_list<std::uint16_t> pCodes) {
    return std::find(pCodes.begin(), pCodes.end(), pCode) != pCodes.end();
}

}  // namespace

std::string TagName(std::uint16_t pCode) {
    // An unknown code gives a name such as "tag 77", so a message can always name the tag.
    const auto* known = std::find_if(kNames.begin(), kNames.end(), [&](const auto& p) { return p.first == pCode; });
    return known != kNames.end() ? std::string(known->second) : "tag " + std::to_string(pCode);
}

TagRef ReadTag(MovieStream& pStream, std::uint64_t pEnd, const std::string& pContext, std::string_view pLimit) {
    TagRef tag;
    tag.Start = pStream.Position();
    const std::uint64_t left = pEnd - tag.Start;
    // Peeks at most 6 bytes, and fewer near pEnd. A header cut off by pEnd then fails inside the
    // Cursor instead of reading into what follows.
    Cursor header(pStream.Peek(static_cast<std::size_t>(std::min<std::uint64_t>(6, left))), tag.Start, pContext,
                  pLimit);
    const std::uint16_t head = header.U16("a tag header");
    // The upper ten bits are the code and the lower six are the length. For example, 0x0043 gives
    // code 1 and length 3. A length of 0x3F means a 32-bit length follows, so the body starts 6
    // bytes in instead of 2.
    tag.Code = static_cast<std::uint16_t>(head >> 6);
    std::uint32_t length = head & 0x3Fu;
    if (length == 0x3F) {
        length = header.U32("the length of " + TagName(tag.Code));
    }
    tag.Body = header.Position();
    // Compares against the bytes left rather than computing Body + length. A length that would
    // pass pEnd, or that comes from a damaged header, is refused here.
    if (length > pEnd - tag.Body) {
        header.Fail(tag.Start, TagName(tag.Code) + " declares " + std::to_string(length) + " bytes, but only " +
                                   std::to_string(pEnd - tag.Body) + " are left");
    }
    tag.End = tag.Body + length;
    // Moves past the header only, so Position() equals Body for the body readers that follow.
    pStream.Skip(tag.Body - tag.Start);
    return tag;
}

TagBody PeekBody(MovieStream& pStream, const TagRef& pTag, std::size_t pMax) {
    // Clamped to the body length, so a peek never reaches the next tag.
    return {pTag, pStream.Peek(std::min(pTag.End - pTag.Body, pMax))};
}

Cursor BodyOf(const TagBody& pBody) {
    // When only part of the body was peeked, errors name that part as the limit instead of the
    // tag.
    const bool whole = pBody.Bytes.size() == pBody.Tag.End - pBody.Tag.Body;
    return Cursor(pBody.Bytes, pBody.Tag.Body, TagName(pBody.Tag.Code) + " at byte " + std::to_string(pBody.Tag.Start),
                  whole ? "the tag" : "the part of the tag read (its first 16 MiB)");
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

Placement ReadPlacement(const TagBody& pTag) {
    Cursor body = BodyOf(pTag);
    Placement placement;
    // PlaceObject has a fixed layout: the character id, then the depth.
    if (pTag.Tag.Code == tag::PlaceObject) {
        placement.Character = body.U16("the character id");
        placement.Depth = body.U16("the depth");
        return placement;
    }
    const std::uint8_t flags = body.U8("the flags");
    const std::uint8_t flags3 = pTag.Tag.Code == tag::PlaceObject3 ? body.U8("the second flags") : 0;
    const bool hasCharacter = (flags & 0x02) != 0;
    placement.Depth = body.U16("the depth");
    // The flags byte is 0x02 for a character, 0x04 for a matrix, 0x08 for a colour transform, 0x10
    // for a ratio and 0x20 for a name. These fields come before the name in that order, so each
    // one that is present must be skipped to reach it.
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

SpriteContents ReadSprite(MovieStream& pStream, const TagRef& pSprite) {
    const std::string context = TagName(pSprite.Code) + " at byte " + std::to_string(pSprite.Start);
    SpriteContents sprite;
    {
        // Peeks only the 4 bytes of the id and frame count. A shorter body fails in the Cursor
        // before Skip(4) runs.
        Cursor head(pStream.Peek(std::min<std::size_t>(4, pSprite.End - pSprite.Body)), pSprite.Body, context,
                    "the tag");
        head.U16("the sprite id");
        sprite.Frames = head.U16("the frame count");
        pStream.Skip(4);
    }
    // Each character is listed once, in the order of its first placement, whatever the number of
    // times it is placed.
    std::unordered_set<std::uint16_t> placed;
    while (pStream.Position() < pSprite.End) {
        const TagRef inner = ReadTag(pStream, pSprite.End, context, "the tag");
        if (inner.Code == tag::End) {
            break;
        }
        if (OneOf(inner.Code, {tag::PlaceObject, tag::PlaceObject2, tag::PlaceObject3})) {
            const std::optional<std::uint16_t> character = ReadPlacement(PeekBody(pStream, inner)).Character;
            if (character && placed.insert(*character).second) {
                sprite.Characters.push_back(*character);
            }
        }
        pStream.Skip(inner.End - pStream.Position());
    }
    // Also consumes any bytes after an inner End tag, so the stream always stops at the sprite's
    // end.
    pStream.Skip(pSprite.End - pStream.Position());
    return sprite;
}

std::vector<std::pair<std::uint16_t, std::string>> ReadSymbolClasses(const TagBody& pTag) {
    Cursor body = BodyOf(pTag);
    // Each entry is read through the Cursor. A count larger than the body holds fails at the end
    // of the body.
    const std::uint16_t count = body.U16("the symbol count");
    std::vector<std::pair<std::uint16_t, std::string>> classes;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t id = body.U16("a symbol's character id");
        classes.emplace_back(id, std::string(body.CString("a symbol's class name")));
    }
    return classes;
}

}  // namespace veldrin
