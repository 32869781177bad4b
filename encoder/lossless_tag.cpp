// DefineBitsLossless2: a zlib-compressed bitmap with alpha, exact per pixel.
// DefineBitsJPEG2: one image file, which players from SWF 8 on also take as PNG.
#include <stdexcept>

#include "encoder/tag_maker.h"
#include "encoder/zlib_wrapper.h"

namespace veldrin {

namespace {

constexpr std::uint8_t kColourMapped = 3;  // 8-bit indices into an RGBA table
constexpr std::uint8_t kDirectArgb = 5;    // 32-bit ARGB

void BitmapHeader(ByteWriter& pOut, std::uint8_t pFormat, std::uint16_t pWidth, std::uint16_t pHeight) {
    pOut.U8(pFormat);   // BitmapFormat
    pOut.U16(pWidth);   // BitmapWidth
    pOut.U16(pHeight);  // BitmapHeight
}

// Colour-mapped rows start on four-byte boundaries.
std::size_t PaddedRow(std::uint16_t pWidth) { return (std::size_t{pWidth} + 3) & ~std::size_t{3}; }

}  // namespace

Bytes TagMaker::GetDefineBitsLossless2Body(std::uint16_t pWidth, std::uint16_t pHeight,
                                           std::span<const std::uint8_t> pArgb) const {
    if (pArgb.size() != std::size_t{pWidth} * pHeight * 4) {
        throw std::invalid_argument("DefineBitsLossless2: pixel data does not match the size");
    }
    ByteWriter out;
    out.Reserve(5 + pArgb.size() / 2 + 64);
    BitmapHeader(out, kDirectArgb, pWidth, pHeight);
    ZlibWrapper::Instance().AppendCompressed(pArgb, out.Buffer());  // ZlibBitmapData: ARGB[w*h]
    return std::move(out).Take();
}

Bytes TagMaker::GetDefineBitsLossless2MappedBody(std::uint16_t pWidth, std::uint16_t pHeight,
                                                 std::span<const std::uint8_t> pColourTable,
                                                 std::span<const std::uint8_t> pIndices) const {
    const std::size_t colours = pColourTable.size() / 4;
    if (colours == 0 || colours > 256 || pColourTable.size() % 4 != 0 ||
        pIndices.size() != std::size_t{pWidth} * pHeight) {
        throw std::invalid_argument("DefineBitsLossless2: colour table or indices do not match the size");
    }
    // The table and the padded rows are one zlib stream.
    const std::size_t row = PaddedRow(pWidth);
    Bytes data(pColourTable.begin(), pColourTable.end());  // ColorTableRGB: RGBA[n]
    data.reserve(pColourTable.size() + row * pHeight);
    for (std::size_t y = 0; y < pHeight; ++y) {  // ColormapPixelData
        const auto start = pIndices.begin() + static_cast<std::ptrdiff_t>(y * pWidth);
        data.insert(data.end(), start, start + pWidth);
        data.insert(data.end(), row - pWidth, 0);
    }
    ByteWriter out;
    out.Reserve(6 + data.size() / 2 + 64);
    BitmapHeader(out, kColourMapped, pWidth, pHeight);
    out.U8(static_cast<std::uint8_t>(colours - 1));  // BitmapColorTableSize: entries - 1
    ZlibWrapper::Instance().AppendCompressed(data, out.Buffer());
    return std::move(out).Take();
}

Bytes TagMaker::GetDefineBitsJPEG2Body(std::span<const std::uint8_t> pImage) const {
    return Bytes(pImage.begin(), pImage.end());  // ImageData, unchanged
}

}  // namespace veldrin
