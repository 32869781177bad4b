#include "packer/bitmap_readback.h"

#include <algorithm>

#include "base/error.h"
#include "encoder/zlib_wrapper.h"

namespace veldrin {

namespace {

std::uint32_t U32At(const Bytes& pBytes, std::size_t pAt) {
    return pBytes[pAt] | pBytes[pAt + 1] << 8 | pBytes[pAt + 2] << 16 |
           static_cast<std::uint32_t>(pBytes[pAt + 3]) << 24;
}

// DefineBitsJPEG3's body: AlphaDataOffset, the JPEG, the zlib alpha plane.
RgbaImage DecodeJpegWithAlpha(const EncodedBitmap& pBitmap, const std::string& pName) {
    const Bytes& body = pBitmap.Body;
    if (body.size() < 4 || U32At(body, 0) > body.size() - 4) {
        throw Error(pName + ": the encoded bitmap is damaged (alpha offset out of range)");
    }
    const std::span<const std::uint8_t> jpeg(body.data() + 4, U32At(body, 0));
    RgbaImage image = DecodeImage(jpeg, pName);
    if (image.Width != pBitmap.Width || image.Height != pBitmap.Height) {
        throw Error(pName + ": the encoded bitmap is damaged (its JPEG is not the bitmap's size)");
    }
    const std::size_t pixels = std::size_t{image.Width} * image.Height;
    Bytes alpha;
    try {
        alpha = ZlibWrapper::Instance().Inflate(std::span(body).subspan(4 + jpeg.size()), pixels);
    } catch (const Error& e) {
        throw Error(pName + ": the encoded bitmap's alpha plane: " + e.what());
    }
    std::uint8_t* pixel = image.Pixels.data();
    for (std::size_t i = 0; i < pixels; ++i, pixel += 4) {
        const std::uint8_t a = alpha[i];
        pixel[0] = std::min(pixel[0], a);
        pixel[1] = std::min(pixel[1], a);
        pixel[2] = std::min(pixel[2], a);
        pixel[3] = a;
    }
    return image;
}

}  // namespace

RgbaImage DecodeEncodedBitmap(const EncodedBitmap& pBitmap, const std::string& pName) {
    switch (pBitmap.Tag) {
    case TagCode::DefineBitsJPEG3:
        return DecodeJpegWithAlpha(pBitmap, pName);
    default:
        throw Error(pName + ": cannot read back a bitmap of tag " + std::to_string(static_cast<int>(pBitmap.Tag)));
    }
}

}  // namespace veldrin
