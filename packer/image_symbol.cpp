// One image file in, its four tags out: the bitmap encoded first (no ids),
// then the symbol assembled around it. The bitmap is JPEG with an alpha
// plane, lossless (ARGB or a colour table), a PNG, or the smallest of them.

#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/stop.h"
#include "encoder/tag_maker.h"
#include "imaging/imaging.h"
#include "packer/animation.h"
#include "packer/packer.h"

namespace veldrin {

namespace {

// Instance names stop at the first NUL, as C strings do.
std::u16string_view UpToNul(std::u16string_view pName) { return pName.substr(0, pName.find(u'\0')); }

EncodedBitmap Sized(const RgbaImage& pImage, TagCode pTag, Bytes pBody) {
    EncodedBitmap bitmap;
    bitmap.Tag = pTag;
    bitmap.Body = std::move(pBody);
    bitmap.Width = static_cast<std::uint16_t>(pImage.Width);
    bitmap.Height = static_cast<std::uint16_t>(pImage.Height);
    return bitmap;
}

// Takes the image: its pixels are not needed past this point.
EncodedBitmap JpegWithAlpha(RgbaImage pImage, std::int32_t pQuality, const std::string& pName,
                            const std::stop_token& pStop) {
    // Bitmap colour is premultiplied by alpha in the movie; players clamp
    // each channel to alpha, so unpremultiplied colour shows bright fringes.
    const Bytes alpha = TakeAlphaAndPremultiply(pImage, pStop);
    const Bytes jpeg = EncodeJpeg(pImage, pQuality, pName, pStop);
    EncodedBitmap bitmap = Sized(pImage, TagCode::DefineBitsJPEG3, {});
    pImage = RgbaImage{};

    ThrowIfStopRequested(pStop);  // compressing a large alpha plane takes a while too
    bitmap.Body = TagMaker::Instance().GetDefineBitsJPEG3Body(jpeg, alpha);
    return bitmap;
}

// Premultiplied, exact: a colour table when there are at most 256 colours
// and it is smaller, else ARGB.
EncodedBitmap Lossless(RgbaImage pImage, const std::stop_token& pStop) {
    PremultiplyAlpha(pImage);
    ThrowIfStopRequested(pStop);
    const TagMaker& tags = TagMaker::Instance();
    const auto width = static_cast<std::uint16_t>(pImage.Width);
    const auto height = static_cast<std::uint16_t>(pImage.Height);
    Bytes body = tags.GetDefineBitsLossless2Body(width, height, ToArgb(pImage, pStop));
    if (const std::optional<ColourMap> colours = MapColours(pImage)) {
        ThrowIfStopRequested(pStop);
        Bytes mapped = tags.GetDefineBitsLossless2MappedBody(width, height, colours->Table, colours->Indices);
        if (mapped.size() < body.size()) {
            body = std::move(mapped);
        }
    }
    return Sized(pImage, TagCode::DefineBitsLossless2, std::move(body));
}

// The file's own bytes when they can go as they are, else libpng's.
EncodedBitmap Png(std::span<const std::uint8_t> pFile, const RgbaImage& pImage, const std::string& pName,
                  const std::stop_token& pStop) {
    std::optional<Bytes> png;
    if (SniffFormat(pFile) == ImageFormat::Png) {
        png = PlainPngBytes(pFile, pImage);
    }
    if (!png) {
        png = EncodePng(pImage, pName, pStop);
    }
    return Sized(pImage, TagCode::DefineBitsJPEG2, TagMaker::Instance().GetDefineBitsJPEG2Body(*png));
}

// Lossless (the smaller of the two forms) unless it costs more than the margin over JPEG.
EncodedBitmap Smallest(std::span<const std::uint8_t> pFile, const RgbaImage& pImage, std::int32_t pQuality,
                       const std::string& pName, const std::stop_token& pStop) {
    EncodedBitmap jpeg = JpegWithAlpha(pImage, pQuality, pName, pStop);
    EncodedBitmap lossless = Png(pFile, pImage, pName, pStop);
    EncodedBitmap bitmap = Lossless(pImage, pStop);
    if (bitmap.Body.size() < lossless.Body.size()) {
        lossless = std::move(bitmap);
    }
    const std::size_t allowed = jpeg.Body.size() + jpeg.Body.size() * kLosslessMarginPercent / 100;
    return lossless.Body.size() <= allowed ? std::move(lossless) : std::move(jpeg);
}

// A baseline JPEG file as it is, with an alpha plane that keeps every pixel.
EncodedBitmap KeptJpeg(const Bytes& pJpeg, const RgbaImage& pImage) {
    const Bytes alpha(std::size_t{pImage.Width} * pImage.Height, 0xFF);
    return Sized(pImage, TagCode::DefineBitsJPEG3, TagMaker::Instance().GetDefineBitsJPEG3Body(pJpeg, alpha));
}

}  // namespace

EncodedBitmap EncodePicture(std::span<const std::uint8_t> pFile, RgbaImage pImage, const EncodingOptions& pOptions,
                            const std::string& pName, const std::stop_token& pStop) {
    switch (pOptions.Mode) {
    case Encoding::Lossless:
        return Lossless(std::move(pImage), pStop);
    case Encoding::Png:
        return Png(pFile, pImage, pName, pStop);
    case Encoding::Auto:
        return Smallest(pFile, pImage, pOptions.JpegQuality, pName, pStop);
    case Encoding::Jpeg:
        break;
    }
    return JpegWithAlpha(std::move(pImage), pOptions.JpegQuality, pName, pStop);
}

namespace {

EncodedBitmap EncodeImage(const std::filesystem::path& pImageName, const EncodingOptions& pOptions,
                          const std::stop_token& pStop) {
    const std::string name = pImageName.string();
    ThrowIfStopRequested(pStop);
    const Bytes file = ReadImageFile(pImageName, pStop);
    RgbaImage image = DecodeImage(file, name, pStop);
    std::string warning;
    if (pOptions.KeepJpeg && SniffFormat(file) == ImageFormat::Jpeg) {
        std::string whyNot;
        if (const std::optional<Bytes> kept = KeepableJpeg(file, whyNot)) {
            return KeptJpeg(*kept, image);
        }
        warning = NotKeptWarning(name, whyNot);
    }
    EncodedBitmap bitmap = EncodePicture(file, std::move(image), pOptions, name, pStop);
    bitmap.Warning = std::move(warning);
    return bitmap;
}

}  // namespace

EncodedBitmap EncodeBitmap(const std::filesystem::path& pImageName, const EncodingOptions& pOptions,
                           std::stop_token pStop) {
    try {
        return EncodeImage(pImageName, pOptions, pStop);
    } catch (const std::bad_alloc&) {
        // A large image on a small machine: say which one, like every other failure.
        throw Error(pImageName.string() + ": not enough memory to convert this image");
    }
}

ImageSymbol AssembleImageSymbol(const EncodedBitmap& pBitmap, std::u16string_view pInstanceName, const ImageIds& pIds,
                                bool pSmooth) {
    const TagMaker& tags = TagMaker::Instance();
    ByteWriter symbol;
    symbol.Reserve(pBitmap.Body.size() + 128 + 3 * pInstanceName.size());
    symbol.Raw(tags.GetBitmapTag(pBitmap.Tag, pIds.Bitmap, pBitmap.Body));
    const std::size_t bitmapBytes = symbol.Size();
    symbol.Raw(tags.GetDefineShape(pIds.Shape, pIds.Bitmap, pBitmap.Width, pBitmap.Height, pSmooth));
    symbol.Raw(tags.GetDefineSprite(pIds.Sprite, pIds.Shape, pIds.Depth));
    symbol.Raw(tags.GetPlaceObject2(pIds.Sprite, pIds.Depth, UpToNul(pInstanceName)));
    const std::size_t symbolBytes = symbol.Size();
    return {std::move(symbol).Take(),
            {pIds.Bitmap, pIds.Depth, pBitmap.Width, pBitmap.Height, pBitmap.Tag, bitmapBytes, symbolBytes,
             pBitmap.Warning}};
}

ImageSymbol BuildImageSymbol(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                             std::int32_t pQuality, const ImageIds& pIds, std::stop_token pStop) {
    EncodingOptions options;
    options.JpegQuality = pQuality;
    return BuildImageSymbol(pImageName, pInstanceName, options, pIds, std::move(pStop));
}

ImageSymbol BuildImageSymbol(const std::filesystem::path& pImageName, std::u16string_view pInstanceName,
                             const EncodingOptions& pOptions, const ImageIds& pIds, std::stop_token pStop) {
    const EncodedBitmap bitmap = EncodeBitmap(pImageName, pOptions, std::move(pStop));
    try {
        return AssembleImageSymbol(bitmap, pInstanceName, pIds);
    } catch (const std::bad_alloc&) {
        throw Error(pImageName.string() + ": not enough memory to convert this image");
    }
}

}  // namespace veldrin
