#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "encoder/abc.h"
#include "encoder/byte_writer.h"
#include "encoder/tag_code.h"

namespace veldrin {

// One character linked to an ActionScript class (fully qualified, dots).
struct SymbolClassLink {
    std::uint16_t CharacterId = 0;
    std::string ClassName;
};

// DoABC's flag that lets the player run the code only when it is first needed.
inline constexpr std::uint32_t kDoAbcLazyInitialize = 1;

// One picture of an animated sprite: the shape that shows it and for how many frames.
struct SpritePicture {
    std::uint16_t ShapeId = 0;
    std::uint32_t Frames = 1;
};

// Builds every byte structure of the movie. Holds no data: each builder
// starts from an empty vector and returns one complete structure.
class TagMaker {
public:
    static TagMaker& Instance();
    virtual ~TagMaker() = default;
    TagMaker(const TagMaker&) = delete;
    TagMaker& operator=(const TagMaker&) = delete;

    // Movie prologue.
    Bytes GetHeader() const;
    Bytes GetRect(std::uint16_t pXmin, std::uint16_t pXmax, std::uint16_t pYmin, std::uint16_t pYmax) const;
    Bytes GetFileAttr() const;
    Bytes GetBackColor(std::int32_t pColor) const;
    Bytes GetLabelData() const;

    // The ends of the file, which is written as it grows: the tags after the
    // contents (uncompressed), then the header template finished, written
    // last over its placeholders: the signature ("FWS", or "CWS" for a
    // compressed body) and the length of a file of pContents bytes of
    // contents. Throws Error when that length does not fit its 32 bits.
    std::span<const std::uint8_t> GetClosingTags() const;
    Bytes GetFinishedHeader(std::uint64_t pContents, std::int32_t pCompFlag) const;

    // The four tags of one image symbol.
    Bytes GetDefineBitsJPEG3(std::uint16_t pCharacterId, std::span<const std::uint8_t> pJpeg,
                             std::span<const std::uint8_t> pAlpha) const;
    // A bitmap tag's body past its character id, which needs no id yet, so
    // that it can be encoded once and placed at any position in a movie.
    Bytes GetDefineBitsJPEG3Body(std::span<const std::uint8_t> pJpeg, std::span<const std::uint8_t> pAlpha) const;
    // DefineBitsLossless2 bodies (past the id). Direct: premultiplied ARGB,
    // four bytes a pixel, top row first. Colour-mapped: up to 256
    // premultiplied RGBA entries and one index a pixel (rows unpadded here;
    // the builder pads each to four bytes).
    Bytes GetDefineBitsLossless2Body(std::uint16_t pWidth, std::uint16_t pHeight,
                                     std::span<const std::uint8_t> pArgb) const;
    Bytes GetDefineBitsLossless2MappedBody(std::uint16_t pWidth, std::uint16_t pHeight,
                                           std::span<const std::uint8_t> pColourTable,
                                           std::span<const std::uint8_t> pIndices) const;
    // DefineBitsJPEG2's body: one image file (here a PNG, straight alpha) as it is.
    Bytes GetDefineBitsJPEG2Body(std::span<const std::uint8_t> pImage) const;
    // The bitmap tag of that body with its id (always the long header form).
    Bytes GetBitmapTag(TagCode pCode, std::uint16_t pCharacterId, std::span<const std::uint8_t> pBody) const;
    // pSmooth: the smoothed clipped bitmap fill, filtered when the host
    // scales or turns the image.
    Bytes GetDefineShape(std::uint16_t pShapeId, std::uint16_t pBitmapId, std::uint16_t pWidth, std::uint16_t pHeight,
                         bool pSmooth = false) const;
    Bytes GetDefineSprite(std::uint16_t pSpriteId, std::uint16_t pShapeId, std::uint16_t pDepth) const;
    // A sprite that shows each picture's shape in turn at pDepth: the first
    // placed, each next one replacing the shape at that depth, one ShowFrame
    // a frame. Its frame count, the sum of the pictures' frames, must fit 16
    // bits. One picture of one frame gives GetDefineSprite's bytes.
    Bytes GetAnimatedSprite(std::uint16_t pSpriteId, std::span<const SpritePicture> pPictures,
                            std::uint16_t pDepth) const;
    Bytes GetPlaceObject2(std::uint16_t pCharacterId, std::uint16_t pDepth, std::u16string_view pName) const;

    // An image's classes: the ABC file of one script defining the class
    // pName in pPackage ("" for top level) that extends pBase, the tag that
    // carries it (its name the class's, '/' between the parts: one DoABC
    // per class), and the tag that links characters to classes.
    Bytes GetClassAbc(std::string_view pPackage, std::string_view pName, PlayerClass pBase) const;
    Bytes GetDoABC(std::uint32_t pFlags, std::string_view pName, std::span<const std::uint8_t> pAbc) const;
    Bytes GetSymbolClass(std::span<const SymbolClassLink> pLinks) const;

private:
    TagMaker() = default;
    Bytes GetShapeRecords(std::uint16_t pWidth, std::uint16_t pHeight) const;
    void AppendJPEG3Body(ByteWriter& pOut, std::span<const std::uint8_t> pJpeg,
                         std::span<const std::uint8_t> pAlpha) const;
};

// Record headers. The form is fixed per kind of tag, never chosen from the
// length at hand.
void ShortHeader(ByteWriter& pOut, TagCode pCode, std::uint16_t pLength);
void LongHeader(ByteWriter& pOut, TagCode pCode, std::uint32_t pLength);
// A long header whose length is patched by PatchLength once the tag is complete.
std::size_t LongHeaderPlaceholder(ByteWriter& pOut, TagCode pCode);
void PatchLength(ByteWriter& pOut, std::size_t pTagStart);

}  // namespace veldrin
