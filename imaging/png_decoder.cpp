// PNG through libpng's classic API. libpng reports errors by longjmp; the
// jumps land in ReadInfo and ReadRows, and the only frames they cross are
// libpng's own and the callbacks below, none of which owns an object with a
// destructor. Everything else here is ordinary C++ with exceptions. A stop
// requested while rows are read takes the same jump, after each row.
//
// Every colour type, bit depth, tRNS chunk and Adam7 comes out as 8-bit RGBA.
// 16-bit samples, alpha included, become round(v * 255 / 65535). Colour is
// converted to sRGB from the file's ICC profile (iCCP), or else corrected from
// its gAMA; gAMA is not applied beside an iCCP or sRGB chunk, which say all
// about the colour. Untagged files are left as they are. (The simplified png_image reader is not used: libpng 1.6.39
// gets interlaced 16-bit images wrong through it.)

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/stop.h"
#include "imaging/c_handles.h"
#include "imaging/decoders.h"

namespace veldrin {

namespace {

// Shared with the callbacks through libpng; trivially destructible on purpose.
struct PngSource {
    std::span<const std::uint8_t> Data;
    const std::stop_token* Stop = nullptr;
    std::size_t Offset = 0;
    bool Truncated = false;
    bool StopSeen = false;
    bool Grey = false;  // the file's colour type, before it is expanded to RGBA
    char Message[200] = {};
};

void OnPngError(png_structp pPng, png_const_charp pMessage) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(pPng));
    std::snprintf(source->Message, sizeof source->Message, "%s", pMessage);
    png_longjmp(pPng, 1);
}

// Warnings concern ancillary data (a bad CRC in a text chunk, say); the pixels are fine.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp pPng, png_bytep pOut, std::size_t pLength) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(pPng));
    if (pLength > source->Data.size() - source->Offset) {
        source->Truncated = true;
        png_error(pPng, "read beyond end of data");
    }
    std::memcpy(pOut, source->Data.data() + source->Offset, pLength);
    source->Offset += pLength;
}

// libpng calls this after every row it has read (each pass's, when interlaced).
void OnRowRead(png_structp pPng, png_uint_32, int) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(pPng));
    if (source->Stop->stop_requested()) {
        source->StopSeen = true;
        png_error(pPng, "stopped");
    }
}

// Only the chunks that change pixels are parsed; text and the rest are
// skipped unread, which also keeps compressed text from costing memory.
void SetUpReader(png_structp pPng, PngSource& pSource) {
    png_set_read_fn(pPng, &pSource, ReadFromMemory);
    png_set_read_status_fn(pPng, OnRowRead);
    png_set_user_limits(pPng, kMaxSide, kMaxSide);
    png_set_chunk_cache_max(pPng, 100);
    png_set_chunk_malloc_max(pPng, 1 << 20);
    png_set_keep_unknown_chunks(pPng, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static constexpr png_byte kColourChunks[] = "gAMA\0sRGB\0iCCP";
    png_set_keep_unknown_chunks(pPng, PNG_HANDLE_CHUNK_AS_DEFAULT, kColourChunks, 3);
}

// Any PNG to 8-bit RGBA, rows in top-to-bottom order whatever the interlacing.
void SetUpTransforms(png_structp pPng, png_infop pInfo) {
    png_set_alpha_mode(pPng, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (png_get_valid(pPng, pInfo, PNG_INFO_iCCP | PNG_INFO_sRGB) != 0) {
        png_set_gamma(pPng, PNG_DEFAULT_sRGB, PNG_DEFAULT_sRGB);  // the file's gAMA set aside
    }
    png_set_expand(pPng);
    png_set_scale_16(pPng);
    png_set_gray_to_rgb(pPng);
    if ((png_get_color_type(pPng, pInfo) & PNG_COLOR_MASK_ALPHA) == 0 &&
        png_get_valid(pPng, pInfo, PNG_INFO_tRNS) == 0) {
        png_set_add_alpha(pPng, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(pPng);
}

bool ReadInfo(png_structp pPng, png_infop pInfo, PngSource& pSource) {
    if (setjmp(png_jmpbuf(pPng)) != 0) {
        return false;
    }
    SetUpReader(pPng, pSource);
    png_read_info(pPng, pInfo);
    pSource.Grey = (png_get_color_type(pPng, pInfo) & PNG_COLOR_MASK_COLOR) == 0;
    SetUpTransforms(pPng, pInfo);
    png_read_update_info(pPng, pInfo);
    return true;
}

bool ReadRows(png_structp pPng, png_bytepp pRows) {
    if (setjmp(png_jmpbuf(pPng)) != 0) {
        return false;
    }
    png_read_image(pPng, pRows);
    return true;
}

[[noreturn]] void ThrowPngError(const PngSource& pSource, const std::string& pName) {
    if (pSource.StopSeen) {
        throw Stopped();
    }
    if (pSource.Truncated) {
        throw Error(pName + ": truncated PNG data");
    }
    throw Error(pName + ": cannot decode PNG: " + pSource.Message);
}

std::uint32_t BigEndian32(const std::uint8_t* pBytes) {
    return static_cast<std::uint32_t>(pBytes[0]) << 24 | static_cast<std::uint32_t>(pBytes[1]) << 16 |
           static_cast<std::uint32_t>(pBytes[2]) << 8 | pBytes[3];
}

// IHDR always comes first, so the size is known before libpng starts.
void CheckHeaderSize(std::span<const std::uint8_t> pData, const std::string& pName) {
    if (pData.size() >= 24 && std::memcmp(pData.data() + 12, "IHDR", 4) == 0) {
        CheckImageSize(BigEndian32(pData.data() + 16), BigEndian32(pData.data() + 20), pName);
        CheckPngDataHoldsPixels(pData, pName);
    }
}

// The iCCP chunk's profile, as libpng checked it: a profile for another
// colour type than the file's, or malformed, is dropped there with a warning.
std::span<const std::uint8_t> IccProfile(png_structp pPng, png_infop pInfo) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(pPng, pInfo, &name, &compression, &profile, &length) == 0) {
        return {};
    }
    return {profile, length};
}

}  // namespace

RgbaImage DecodePng(std::span<const std::uint8_t> pData, const std::string& pName, const std::stop_token& pStop) {
    CheckHeaderSize(pData, pName);
    PngSource source{pData, &pStop};
    const PngReadStruct reader(&source, OnPngError, OnPngWarning);
    if (!reader.Valid()) {
        throw Error(pName + ": cannot decode PNG: libpng could not start");
    }
    if (!ReadInfo(reader.Png(), reader.Info(), source)) {
        ThrowPngError(source, pName);
    }
    const std::uint32_t width = png_get_image_width(reader.Png(), reader.Info());
    const std::uint32_t height = png_get_image_height(reader.Png(), reader.Info());
    RgbaImage image = MakeRgbaImage(width, height, pName, pStop);
    if (png_get_rowbytes(reader.Png(), reader.Info()) != std::size_t{width} * 4) {
        throw Error(pName + ": cannot decode PNG: unexpected row layout");
    }
    std::vector<png_bytep> rows(height);
    for (std::size_t y = 0; y < height; ++y) {
        rows[y] = image.Pixels.data() + y * width * 4;
    }
    if (!ReadRows(reader.Png(), rows.data())) {
        ThrowPngError(source, pName);
    }
    ConvertProfileToSrgb(image, IccProfile(reader.Png(), reader.Info()),
                         source.Grey ? DecodedColour::Grey : DecodedColour::Rgb, pStop);
    return image;
}

}  // namespace veldrin
