#pragma once

// Tags as the reader meets them: the record header, the codes it knows, and
// the structures it reads from a tag's body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/cursor.h"
#include "reader/movie_stream.h"
#include "reader/swf_reader.h"

namespace veldrin {

namespace tag {
constexpr std::uint16_t End = 0, ShowFrame = 1, DefineShape = 2, PlaceObject = 4, RemoveObject = 5, DefineBits = 6,
                        DefineButton = 7, DefineText = 11, DefineBitsLossless = 20, DefineBitsJPEG2 = 21,
                        DefineShape2 = 22, PlaceObject2 = 26, RemoveObject2 = 28, DefineShape3 = 32, DefineText2 = 33,
                        DefineButton2 = 34, DefineBitsJPEG3 = 35, DefineBitsLossless2 = 36, DefineEditText = 37,
                        DefineSprite = 39, DefineMorphShape = 46, DefineVideoStream = 60, PlaceObject3 = 70,
                        SymbolClass = 76, DefineShape4 = 83, DefineMorphShape2 = 84, DefineBitsJPEG4 = 90;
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

// Reads the record header at the stream's position and checks that the body
// fits before pEnd; the stream is left at the body. pContext and pLimit name
// the enclosing structure in messages ("the main timeline", "the movie").
TagRef ReadTag(MovieStream& pStream, std::uint64_t pEnd, const std::string& pContext, std::string_view pLimit);

// Most of a tag the reader needs is at its start; a body is read up to this
// many bytes, so one huge tag costs no more memory than this.
constexpr std::size_t kTagReadBytes = std::size_t{16} << 20;

// A tag and the bytes of its body that were read: all of them, or the first
// kTagReadBytes.
struct TagBody {
    TagRef Tag;
    std::span<const std::uint8_t> Bytes;
};
// Reads the body up to pMax bytes (the stream stays at the body's start).
TagBody PeekBody(MovieStream& pStream, const TagRef& pTag, std::size_t pMax = kTagReadBytes);
// A cursor over what was read of the body, naming the tag in its messages.
Cursor BodyOf(const TagBody& pBody);

bool DefinesCharacter(std::uint16_t pCode);
bool IsShape(std::uint16_t pCode);
bool IsBitmap(std::uint16_t pCode);

// What PlaceObject, PlaceObject2 and PlaceObject3 say, up to the name.
struct Placement {
    std::uint16_t Depth = 0;
    std::optional<std::uint16_t> Character;
    std::optional<std::string_view> Name;  // into the movie
};
Placement ReadPlacement(const TagBody& pTag);

// A sprite's frame count and the characters it places on its own timeline,
// in order, each once. Reads the sprite's body from the stream, which is
// left wherever a fault stops it.
struct SpriteContents {
    std::uint16_t Frames = 0;
    std::vector<std::uint16_t> Characters;
};
SpriteContents ReadSprite(MovieStream& pStream, const TagRef& pSprite);
// The bitmaps a shape's fill styles name, in order.
std::vector<std::uint16_t> ShapeBitmaps(const TagBody& pShape);
// A bitmap definition's kind and size in pixels.
BitmapInfo ReadBitmap(const TagBody& pBitmap);
// SymbolClass: each character id with the class it is bound to, in order.
std::vector<std::pair<std::uint16_t, std::string>> ReadSymbolClasses(const TagBody& pTag);

}  // namespace veldrin
