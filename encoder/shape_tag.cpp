// DefineShape: a rectangle the size of the image, filled with its bitmap at
// natural size, no stroke. Within 409 x 1638 px every field has its fixed
// width (a 48-byte tag); beyond that the fields widen just enough, and an
// edge longer than one record can carry is drawn as several collinear ones.
#include <algorithm>
#include <cstdlib>

#include "encoder/bit_writer.h"
#include "encoder/tag_maker.h"

namespace veldrin {

namespace {

constexpr std::uint32_t kTwipsPerPixel = 20;
constexpr unsigned kMoveBits = 14;     // MoveDeltaX/Y while X fits
constexpr unsigned kDeltaXBits = 14;   // horizontal edges while X fits
constexpr unsigned kDeltaYBits = 16;   // vertical edges while Y fits
constexpr unsigned kMaxEdgeBits = 17;  // NumBits is 4 bits wide: 2 + 15
constexpr std::int32_t kMaxEdgeTwips = (1 << (kMaxEdgeBits - 1)) - 1;

void BitmapMatrix(ByteWriter& pOut) {
    constexpr std::uint32_t kScale = 20u << 16;  // 20.0 in 16.16: one bitmap pixel is 20 twips
    BitWriter bits;
    bits.Bits(1, 1);        // HasScale
    bits.Bits(5, 22);       // NScaleBits
    bits.Bits(22, kScale);  // ScaleX
    bits.Bits(22, kScale);  // ScaleY
    bits.Bits(1, 0);        // HasRotate
    bits.Bits(5, 0);        // NTranslateBits: no translation
    pOut.Raw(std::move(bits).Finish());
}

// One straight edge along an axis, split where its delta outgrows 17 bits.
void StraightEdge(BitWriter& pBits, bool pVertical, std::int32_t pDelta, unsigned pMinBits) {
    do {
        const std::int32_t step = std::clamp(pDelta, -kMaxEdgeTwips, kMaxEdgeTwips);
        const unsigned width = std::max(pMinBits, SignedBits(static_cast<std::uint32_t>(std::abs(step))));
        pBits.Bits(1, 1);                    // TypeFlag: edge
        pBits.Bits(1, 1);                    // StraightFlag
        pBits.Bits(4, width - 2);            // NumBits
        pBits.Bits(1, 0);                    // GeneralLineFlag
        pBits.Bits(1, pVertical ? 1u : 0u);  // VertLineFlag
        pBits.SBits(width, step);            // VertDeltaY or DeltaX
        pDelta -= step;
    } while (pDelta != 0);
}

}  // namespace

Bytes TagMaker::GetShapeRecords(std::uint16_t pWidth, std::uint16_t pHeight) const {
    const auto x = static_cast<std::int32_t>(pWidth * kTwipsPerPixel);
    const auto y = static_cast<std::int32_t>(pHeight * kTwipsPerPixel);
    const unsigned moveBits = std::max(kMoveBits, SignedBits(static_cast<std::uint32_t>(x)));
    BitWriter bits;
    // Style change: select fill 1 and move to the top-right corner.
    bits.Bits(1, 0);  // TypeFlag: non-edge
    bits.Bits(1, 0);  // StateNewStyles
    bits.Bits(1, 0);  // StateLineStyle
    bits.Bits(1, 1);  // StateFillStyle1
    bits.Bits(1, 0);  // StateFillStyle0
    bits.Bits(1, 1);  // StateMoveTo
    bits.Bits(5, moveBits);
    bits.SBits(moveBits, x);  // MoveDeltaX
    bits.SBits(moveBits, 0);  // MoveDeltaY
    bits.Bits(1, 1);          // FillStyle1: the bitmap fill
    // Clockwise on screen: down the right side, left, up, right along the top.
    StraightEdge(bits, true, y, kDeltaYBits);
    StraightEdge(bits, false, -x, kDeltaXBits);
    StraightEdge(bits, true, -y, kDeltaYBits);
    StraightEdge(bits, false, x, kDeltaXBits);
    bits.Bits(1, 0);  // TypeFlag: non-edge
    bits.Bits(5, 0);  // EndOfShape
    return std::move(bits).Finish();
}

Bytes TagMaker::GetDefineShape(std::uint16_t pShapeId, std::uint16_t pBitmapId, std::uint16_t pWidth,
                               std::uint16_t pHeight, bool pSmooth) const {
    constexpr std::uint8_t kClippedBitmapSmoothed = 0x41;
    constexpr std::uint8_t kClippedBitmapNoSmoothing = 0x43;
    ByteWriter out;
    const std::size_t tag = LongHeaderPlaceholder(out, TagCode::DefineShape);
    out.U16(pShapeId);                                                     // ShapeId
    out.Raw(GetRect(0, pWidth, 0, pHeight));                               // ShapeBounds
    out.U8(1);                                                             // FillStyleCount
    out.U8(pSmooth ? kClippedBitmapSmoothed : kClippedBitmapNoSmoothing);  // FillStyleType
    out.U16(pBitmapId);                                                    // BitmapId
    BitmapMatrix(out);                                                     // BitmapMatrix
    out.U8(0);                                                             // LineStyleCount
    out.U8(1 << 4 | 0);                                                    // NumFillBits 1, NumLineBits 0
    out.Raw(GetShapeRecords(pWidth, pHeight));                             // ShapeRecords
    PatchLength(out, tag);
    return std::move(out).Take();
}

}  // namespace veldrin
