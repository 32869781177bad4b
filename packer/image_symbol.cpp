// One image file in, its four tags out.

#include <new>

#include "base/error.h"
#include "encoder/tag_maker.h"
#include "imaging/imaging.h"
#include "packer/packer.h"

namespace veldrin {

namespace {

// Instance names stop at the first NUL, as C strings do.
std::u16string_view UpToNul(std::u16string_view pName) { return pName.substr(0, pName.find(u'\0')); }

ImageSymbol BuildSymbol(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                        std::int32_t pQuality, const ImageIds& pIds) {
    const std::string name = pImageName.string();
    RgbaImage image = DecodeImage(ReadImageFile(pImageName), name);
    // Bitmap colour is premultiplied by alpha in the movie; players clamp
    // each channel to alpha, so unpremultiplied colour shows bright fringes.
    const Bytes alpha = TakeAlphaAndPremultiply(image);
    const Bytes jpeg = EncodeJpeg(image, pQuality, name);
    const auto width = static_cast<std::uint16_t>(image.Width);
    const auto height = static_cast<std::uint16_t>(image.Height);
    image = RgbaImage{};  // the pixels are not needed past this point

    const TagMaker& tags = TagMaker::Instance();
    ByteWriter symbol;
    symbol.Raw(tags.GetDefineBitsJPEG3(pIds.Bitmap, jpeg, alpha));
    const std::size_t bitmapBytes = symbol.Size();
    symbol.Raw(tags.GetDefineShape(pIds.Shape, pIds.Bitmap, width, height));
    symbol.Raw(tags.GetDefineSprite(pIds.Sprite, pIds.Shape, pIds.Depth));
    symbol.Raw(tags.GetPlaceObject2(pIds.Sprite, pIds.Depth, UpToNul(pInstanceName)));
    const std::size_t symbolBytes = symbol.Size();
    return {std::move(symbol).Take(),
            {pIds.Bitmap, pIds.Depth, width, height, TagCode::DefineBitsJPEG3, bitmapBytes, symbolBytes}};
}

}  // namespace

ImageSymbol BuildImageSymbol(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                             std::int32_t pQuality, const ImageIds& pIds) {
    try {
        return BuildSymbol(pImageName, pInstanceName, pQuality, pIds);
    } catch (const std::bad_alloc&) {
        // A large image on a small machine: say which one, like every other failure.
        throw Error(pImageName.string() + ": not enough memory to convert this image");
    }
}

}  // namespace veldrin
