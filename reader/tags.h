#pragma once

// Tags as the reader meets them: the record header, the codes it knows, and
// the structures it reads from a tag's body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/cursor.h"
#include "reader/swf_reader.h"

namespace veldrin {

namespace tag {
constexpr std::uint16_t End = 0, ShowFrame = 1, DefineShape = 2, PlaceObject = 4, RemoveObject = 5, DefineBits = 6,
                        DefineButton = 7, DefineText = 11, DefineBitsLossless = 20, DefineBitsJPEG2 = 21,
                        DefineShape2 = 22, PlaceObject2 = 26, RemoveObject2 = 28, DefineShape3 = 32, DefineText2 = 33,
                        DefineButton2 = 34, DefineBitsJPEG3 = 35, DefineBitsLossless2 = 36, DefineEditText = 37,
                        DefineSprite = 39, DefineMorphShape = 46, DefineVideoStream = 60, PlaceObject3 = 70,
                        DefineShape4 = 83, DefineMorphShape2 = 84, DefineBitsJPEG4 = 90;
}  // namespace tag

// One tag in the movie: its code and where its header, body and end are.
struct TagRef {
    std::uint16_t Code = 0;
    std::size_t Start = 0;
    std::size_t Body = 0;
    std::size_t End = 0;
};

// "DefineShape", or "tag 123" for a code the reader does not name.
std::string TagName(std::uint16_t pCode);

// Reads the record header at the cursor, checks that the body fits and moves
// past the whole tag.
TagRef ReadTag(Cursor& pCursor);
// A cursor over the tag's body, naming the tag in its messages.
Cursor BodyOf(std::span<const std::uint8_t> pMovie, const TagRef& pTag);

bool DefinesCharacter(std::uint16_t pCode);
bool IsShape(std::uint16_t pCode);
bool IsBitmap(std::uint16_t pCode);

// What PlaceObject, PlaceObject2 and PlaceObject3 say, up to the name.
struct Placement {
    std::uint16_t Depth = 0;
    std::optional<std::uint16_t> Character;
    std::optional<std::string_view> Name;  // into the movie
};
Placement ReadPlacement(std::span<const std::uint8_t> pMovie, const TagRef& pTag);

// The characters a sprite places on its own timeline, in order.
std::vector<std::uint16_t> SpriteCharacters(std::span<const std::uint8_t> pMovie, const TagRef& pSprite);
// The bitmaps a shape's fill styles name, in order.
std::vector<std::uint16_t> ShapeBitmaps(std::span<const std::uint8_t> pMovie, const TagRef& pShape);
// A bitmap definition's kind and size in pixels.
BitmapInfo ReadBitmap(std::span<const std::uint8_t> pMovie, const TagRef& pBitmap);

}  // namespace veldrin
