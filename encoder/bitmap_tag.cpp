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
    out.U16(pCharacterId);                                           // CharacterID
    out.U32(static_cast<std::uint32_t>(pJpeg.size()));               // AlphaDataOffset
    out.Raw(pJpeg);                                                  // ImageData, unchanged
    ZlibWrapper::Instance().AppendCompressed(pAlpha, out.Buffer());  // BitmapAlphaData
    PatchLength(out, tag);
    return std::move(out).Take();
}

}  // namespace veldrin
