// One image file in, its four tags out: the bitmap encoded first (no ids),
// then the symbol assembled around it.

#include <new>

#include "base/error.h"
#include "base/stop.h"
#include "encoder/tag_maker.h"
#include "imaging/imaging.h"
#include "packer/packer.h"

namespace veldrin {

namespace {

// Instance names stop at the first NUL, as C strings do.
std::u16string_view UpToNul(std::u16string_view pName) { return pName.substr(0, pName.find(u'\0')); }

EncodedBitmap EncodeJpegWithAlpha(const std::filesystem::path& pImageName, const EncodingOptions& pOptions,
                                  const std::stop_token& pStop) {
    const std::string name = pImageName.string();
    ThrowIfStopRequested(pStop);
    RgbaImage image = DecodeImage(ReadImageFile(pImageName, pStop), name, pStop);
    // Bitmap colour is premultiplied by alpha in the movie; players clamp
    // each channel to alpha, so unpremultiplied colour shows bright fringes.
    const Bytes alpha = TakeAlphaAndPremultiply(image, pStop);
    const Bytes jpeg = EncodeJpeg(image, pOptions.JpegQuality, name, pStop);
    EncodedBitmap bitmap;
    bitmap.Width = static_cast<std::uint16_t>(image.Width);
    bitmap.Height = static_cast<std::uint16_t>(image.Height);
    image = RgbaImage{};  // the pixels are not needed past this point

    ThrowIfStopRequested(pStop);  // compressing a large alpha plane takes a while too
    bitmap.Tag = TagCode::DefineBitsJPEG3;
    bitmap.Body = TagMaker::Instance().GetDefineBitsJPEG3Body(jpeg, alpha);
    return bitmap;
}

}  // namespace

EncodedBitmap EncodeBitmap(const std::filesystem::path& pImageName, const EncodingOptions& pOptions,
                           std::stop_token pStop) {
    try {
        return EncodeJpegWithAlpha(pImageName, pOptions, pStop);
    } catch (const std::bad_alloc&) {
        // A large image on a small machine: say which one, like every other failure.
        throw Error(pImageName.string() + ": not enough memory to convert this image");
    }
}

ImageSymbol AssembleImageSymbol(const EncodedBitmap& pBitmap, std::u16string_view pInstanceName, const ImageIds& pIds) {
    const TagMaker& tags = TagMaker::Instance();
    ByteWriter symbol;
    symbol.Reserve(pBitmap.Body.size() + 128 + 3 * pInstanceName.size());
    symbol.Raw(tags.GetBitmapTag(pBitmap.Tag, pIds.Bitmap, pBitmap.Body));
    const std::size_t bitmapBytes = symbol.Size();
    symbol.Raw(tags.GetDefineShape(pIds.Shape, pIds.Bitmap, pBitmap.Width, pBitmap.Height));
    symbol.Raw(tags.GetDefineSprite(pIds.Sprite, pIds.Shape, pIds.Depth));
    symbol.Raw(tags.GetPlaceObject2(pIds.Sprite, pIds.Depth, UpToNul(pInstanceName)));
    const std::size_t symbolBytes = symbol.Size();
    return {std::move(symbol).Take(),
            {pIds.Bitmap, pIds.Depth, pBitmap.Width, pBitmap.Height, pBitmap.Tag, bitmapBytes, symbolBytes}};
}

ImageSymbol BuildImageSymbol(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                             std::int32_t pQuality, const ImageIds& pIds, std::stop_token pStop) {
    EncodingOptions options;
    options.JpegQuality = pQuality;
    const EncodedBitmap bitmap = EncodeBitmap(pImageName, options, std::move(pStop));
    try {
        return AssembleImageSymbol(bitmap, pInstanceName, pIds);
    } catch (const std::bad_alloc&) {
        throw Error(pImageName.string() + ": not enough memory to convert this image");
    }
}

}  // namespace veldrin
