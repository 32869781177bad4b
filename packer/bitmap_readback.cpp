/*
 * Turns an encoded bitmap back into premultiplied RGBA pixels, choosing a decoder by its tag. A
 * DefineBitsJPEG3 body is split into its JPEG and zlib alpha plane, and the decoded colour is
 * clamped to alpha. A DefineBitsLossless2 body is inflated as ARGB (format 5) or as a colour table
 * with padded index rows (format 3). A DefineBitsJPEG2 body is decoded as a PNG and then
 * premultiplied. Each path checks the decoded size against the bitmap's own Width and Height, and
 * failures become an Error naming pName.
 */
#include "packer/bitmap_readback.h"

#include <algorithm>

#include "base/error.h"
#include "encoder/zlib_wrapper.h"
#include "imaging/pixel_budget.h"

namespace veldrin {

namespace {

// Reads four bytes little-endian: the bytes 10 00 00 00 give 16. The caller must make sure pAt + 3
// is inside pBytes.
std::uint32_t U32At(const Bytes& pBytes, std::size_t pAt) {
    return static_cast<std::uint32_t>(pBytes[pAt]) | static_cast<std::uint32_t>(pBytes[pAt + 1]) << 8 |
           static_cast<std::uint32_t>(pBytes[pAt + 2]) << 16 | static_cast<std::uint32_t>(pBytes[pAt + 3]) << 24;
}

// DefineBitsJPEG3's body: AlphaDataOffset, the JPEG, the zlib alpha plane.
RgbaImage DecodeJpegWithAlpha(const EncodedBitmap& pBitmap, const std::string& pName) {
    const Bytes& body = pBitmap.Body;
    // The size check comes first, so body.size() - 4 cannot wrap. An offset of exactly size - 4
    // passes and leaves an empty alpha stream.
    if (body.size() < 4 || U32At(body, 0) > body.size() - 4) {
        throw Error(pName + ": the encoded bitmap is damaged (alpha offset out of range)");
    }
    // The first four bytes give the JPEG's length; the zlib alpha plane starts right after the
    // JPEG.
    const std::span<const std::uint8_t> jpeg(body.data() + 4, U32At(body, 0));
    RgbaImage image = DecodeImage(jpeg, pName);
    if (image.Width != pBitmap.Width || image.Height != pBitmap.Height) {
        throw Error(pName + ": the encoded bitmap is damaged (its JPEG is not the bitmap's size)");
    }
    const std::size_t pixels = std::size_t{image.Width} * image.Height;
    Bytes alpha;
    try {
        // One alpha byte per pixel is expected.
        alpha = ZlibWrapper::Instance().Inflate(std::span(body).subspan(4 + jpeg.size()), pixels);
    } catch (const Error& e) {
        throw Error(pName + ": the encoded bitmap's alpha plane: " + e.what());
    }
    std::uint8_t* pixel = image.Pixels.data();
    // Clamps each colour channel to its alpha, as players do: colour 200 under alpha 128 becomes
    // 128.
    for (std::size_t i = 0; i < pixels; ++i, pixel += 4) {
        const std::uint8_t a = alpha[i];
        pixel[0] = std::min(pixel[0], a);
        pixel[1] = std::min(pixel[1], a);
        pixel[2] = std::min(pixel[2], a);
        pixel[3] = a;
    }
    return image;
}

// Puts the file name on a zlib failure, so the error says which image is damaged.
Bytes InflateBitmap(std::span<const std::uint8_t> pStream, std::size_t pExpected, const std::string& pName) {
    try {
        return ZlibWrapper::Instance().Inflate(pStream, pExpected);
    } catch (const Error& e) {
        throw Error(pName + ": the encoded bitmap's pixel data: " + e.what());
    }
}

// DefineBitsLossless2's body: format, width, height, then premultiplied ARGB
// (format 5) or an RGBA table and rows of indices padded to four bytes (format 3).
RgbaImage DecodeLossless(const EncodedBitmap& pBitmap, const std::string& pName) {
    const Bytes& body = pBitmap.Body;
    // The format is read only when the six header bytes are there (format, width, height, and the
    // table size that format 3 uses). A shorter body gets format 0, and the short-circuiting ||
    // throws before body[1..4] are read. Width and height are 16-bit little-endian.
    const std::uint8_t format = body.size() >= 6 ? body[0] : 0;
    if ((format != 3 && format != 5) || (body[1] | body[2] << 8) != pBitmap.Width ||
        (body[3] | body[4] << 8) != pBitmap.Height) {
        throw Error(pName + ": the encoded bitmap is damaged (not a bitmap of its size)");
    }
    RgbaImage image{pBitmap.Width, pBitmap.Height, {}, nullptr};
    const std::size_t pixels = std::size_t{image.Width} * image.Height;
    // Claims the pixel bytes from the shared budget before allocating them. The claim is kept in
    // the image.
    image.Claim = PixelBudget::Shared().Claim(pixels * 4);  // as the decoders claim theirs
    image.Pixels.resize(pixels * 4);
    if (format == 5) {
        // Format 5 pixel data starts at byte 5, four bytes per pixel. The loop moves alpha from
        // first to last: A R G B = 80 40 20 10 becomes 40 20 10 80.
        const Bytes argb = InflateBitmap(std::span(body).subspan(5), pixels * 4, pName);
        for (std::size_t i = 0; i < pixels; ++i) {
            image.Pixels[4 * i] = argb[4 * i + 1];
            image.Pixels[4 * i + 1] = argb[4 * i + 2];
            image.Pixels[4 * i + 2] = argb[4 * i + 3];
            image.Pixels[4 * i + 3] = argb[4 * i];
        }
        return image;
    }
    // Byte 5 is the colour count minus one, so 0–255 give 1–256 colours.
    const std::size_t colours = std::size_t{body[5]} + 1;
    // Each index row is rounded up to a multiple of four: width 5 takes 8 bytes.
    const std::size_t row = (std::size_t{image.Width} + 3) & ~std::size_t{3};
    // Expects the table and then the rows: 2 colours, width 5, height 3 give 8 + 24 = 32 bytes.
    const Bytes data = InflateBitmap(std::span(body).subspan(6), colours * 4 + row * image.Height, pName);
    for (std::size_t y = 0; y < image.Height; ++y) {
        for (std::size_t x = 0; x < image.Width; ++x) {
            const std::size_t index = data[colours * 4 + y * row + x];
            // An index past the table would read outside it, so it throws instead.
            if (index >= colours) {
                throw Error(pName + ": the encoded bitmap is damaged (an index past its colour table)");
            }
            std::copy_n(&data[4 * index], 4, &image.Pixels[4 * (y * image.Width + x)]);
        }
    }
    return image;
}

// DefineBitsJPEG2 as Veldrin writes it: one PNG with straight alpha, which
// players premultiply.
RgbaImage DecodePngBitmap(const EncodedBitmap& pBitmap, const std::string& pName) {
    RgbaImage image = DecodeImage(pBitmap.Body, pName);
    if (image.Width != pBitmap.Width || image.Height != pBitmap.Height) {
        throw Error(pName + ": the encoded bitmap is damaged (its PNG is not the bitmap's size)");
    }
    // The PNG holds straight alpha; premultiplying gives what a player shows.
    PremultiplyAlpha(image);
    return image;
}

}  // namespace

RgbaImage DecodeEncodedBitmap(const EncodedBitmap& pBitmap, const std::string& pName) {
    switch (pBitmap.Tag) {
    case TagCode::DefineBitsJPEG3:
        return DecodeJpegWithAlpha(pBitmap, pName);
    case TagCode::DefineBitsLossless2:
        return DecodeLossless(pBitmap, pName);
    case TagCode::DefineBitsJPEG2:
        return DecodePngBitmap(pBitmap, pName);
    // Any other tag cannot be read back and throws.
    default:
        throw Error(pName + ": cannot read back a bitmap of tag " + std::to_string(static_cast<int>(pBitmap.Tag)));
    }
}

}  // namespace veldrin
