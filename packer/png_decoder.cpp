// PNG through libpng's simplified API: it keeps libpng's longjmp inside C
// and hands back a status and a message.
//
// Every colour type, bit depth, tRNS chunk and Adam7 comes out as 8-bit RGBA.
// 16-bit alpha becomes round(a * 255 / 65535). Colour is corrected from the
// file's gAMA to sRGB; 16-bit files without gAMA count as sRGB, like 8-bit ones.

#include <string>
#include <string_view>

#include "encoder/error.h"
#include "packer/c_handles.h"
#include "packer/decoders.h"

namespace veldrin {

namespace {

[[noreturn]] void ThrowPngError(const PngImage& pImage, const std::string& pName) {
    const std::string_view message = pImage.Message();
    // libpng's memory reader says this when the data ends before the image does.
    if (message == "read beyond end of data") {
        throw Error(pName + ": truncated PNG data");
    }
    throw Error(pName + ": cannot decode PNG: " + std::string(message));
}

}  // namespace

RgbaImage DecodePng(std::span<const std::uint8_t> pData, const std::string& pName) {
    PngImage png;
    if (!png_image_begin_read_from_memory(png.Get(), pData.data(), pData.size())) {
        ThrowPngError(png, pName);
    }
    RgbaImage image = MakeRgbaImage(png->width, png->height, pName);
    png->format = PNG_FORMAT_RGBA;
    png->flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (!png_image_finish_read(png.Get(), nullptr, image.Pixels.data(), 0, nullptr)) {
        ThrowPngError(png, pName);
    }
    return image;
}

}  // namespace veldrin
