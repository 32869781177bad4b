#include "conversion/image_preview.h"

#include <utility>

#include "packer/bitmap_readback.h"
#include "packer/image_ids.h"

namespace veldrin {

RgbaImage DecodeImageFile(const std::filesystem::path& pFile, std::stop_token pStop) {
    return DecodeImage(ReadImageFile(pFile, pStop), pFile.string(), pStop);
}

RgbaImage PremultipliedImageFile(const std::filesystem::path& pFile, std::stop_token pStop) {
    RgbaImage image = DecodeImageFile(pFile, std::move(pStop));
    PremultiplyAlpha(image);
    return image;
}

RgbaImage MoviePixels(const EncodedBitmap& pBitmap, const std::string& pName) {
    return DecodeEncodedBitmap(pBitmap, pName);
}

SymbolFacts SymbolFactsOf(const EncodedBitmap& pBitmap, std::u16string_view pInstanceName) {
    return AssembleImageSymbol(pBitmap, pInstanceName, ImageIdsAt(kFirstId, kFirstDepth, 0)).Facts;
}

}  // namespace veldrin
