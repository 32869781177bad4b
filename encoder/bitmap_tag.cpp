// DefineBitsJPEG3: the colour as a JPEG stream, the transparency as a
// zlib-compressed alpha plane of one byte per pixel.
#include "encoder/tag_maker.h"
#include "encoder/zlib_wrapper.h"

namespace veldrin {

Bytes TagMaker::GetDefineBitsJPEG3(std::uint16_t pCharacterId, std::span<const std::uint8_t> pJpeg,
                                   std::span<const std::uint8_t> pAlpha) const {
    ByteWriter out;
    out.Reserve(12 + pJpeg.size() + pAlpha.size() / 4 + 64);
    // Always the long form; the length is known once the alpha is compressed.
    const std::size_t tag = LongHeaderPlaceholder(out, TagCode::DefineBitsJPEG3);
    out.U16(pCharacterId);  // CharacterID
    AppendJPEG3Body(out, pJpeg, pAlpha);
    PatchLength(out, tag);
    return std::move(out).Take();
}

Bytes TagMaker::GetDefineBitsJPEG3Body(std::span<const std::uint8_t> pJpeg,
                                       std::span<const std::uint8_t> pAlpha) const {
    ByteWriter out;
    out.Reserve(6 + pJpeg.size() + pAlpha.size() / 4 + 64);
    AppendJPEG3Body(out, pJpeg, pAlpha);
    return std::move(out).Take();
}

void TagMaker::AppendJPEG3Body(ByteWriter& pOut, std::span<const std::uint8_t> pJpeg,
                               std::span<const std::uint8_t> pAlpha) const {
    pOut.U32(static_cast<std::uint32_t>(pJpeg.size()));               // AlphaDataOffset
    pOut.Raw(pJpeg);                                                  // ImageData, unchanged
    ZlibWrapper::Instance().AppendCompressed(pAlpha, pOut.Buffer());  // BitmapAlphaData
}

Bytes TagMaker::GetBitmapTag(TagCode pCode, std::uint16_t pCharacterId, std::span<const std::uint8_t> pBody) const {
    ByteWriter out;
    out.Reserve(8 + pBody.size());
    LongHeader(out, pCode, static_cast<std::uint32_t>(2 + pBody.size()));
    out.U16(pCharacterId);  // CharacterID
    out.Raw(pBody);
    return std::move(out).Take();
}

}  // namespace veldrin
