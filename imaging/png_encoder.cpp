// PNG writing through libpng's classic API, for bitmaps that must stay exact.
// As in the reader, libpng's errors longjmp to WriteRows, crossing only
// libpng's frames and the callbacks below, none of which owns an object with
// a destructor; the rows are laid out beforehand in ordinary C++.
//
// The smallest form of the pixels is chosen: a palette of 1, 2, 4 or 8 bits
// for up to 256 colours (the partly transparent entries first, so tRNS stays
// short; opaque grey of more than 16 levels excepted), else grey or RGB, with alpha only when a pixel needs it. Deflate
// at level 9; libpng tries every filter on each row of a true-colour image, while palette rows stay unfiltered, as
// filters rarely pay on indices.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/stop.h"
#include "imaging/c_handles.h"
#include "imaging/decoders.h"

namespace veldrin {

namespace {

// Shared with the callbacks through libpng; trivially destructible on purpose.
struct PngSink {
    std::vector<std::uint8_t>* Out = nullptr;
    const std::stop_token* Stop = nullptr;
    bool StopSeen = false;
    char Message[200] = {};
};

void OnPngWriteError(png_structp pPng, png_const_charp pMessage) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(pPng));
    std::snprintf(sink->Message, sizeof sink->Message, "%s", pMessage);
    png_longjmp(pPng, 1);
}

void OnPngWriteWarning(png_structp, png_const_charp) {}

void WriteToMemory(png_structp pPng, png_bytep pData, std::size_t pLength) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(pPng));
    bool full = false;
    try {
        sink->Out->insert(sink->Out->end(), pData, pData + pLength);
    } catch (const std::bad_alloc&) {
        full = true;  // no exception may cross libpng's frames
    }
    if (full) {
        png_error(pPng, "out of memory");
    }
}

void FlushNothing(png_structp) {}

void OnRowWritten(png_structp pPng, png_uint_32, int) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(pPng));
    if (sink->Stop->stop_requested()) {
        sink->StopSeen = true;
        png_error(pPng, "stopped");
    }
}

struct PngLayout {
    int ColourType = PNG_COLOR_TYPE_RGBA;
    int BitDepth = 8;
    std::vector<png_color> Palette;
    std::vector<png_byte> PaletteAlphas;  // up to the last entry that is not opaque
    std::size_t RowBytes = 0;
    std::vector<std::uint8_t> Rows;
};

int IndexBits(std::size_t pColours) { return pColours <= 2 ? 1 : pColours <= 4 ? 2 : pColours <= 16 ? 4 : 8; }

// Indices into a table whose partly transparent entries come first.
PngLayout PaletteLayout(const RgbaImage& pImage, ColourMap pMap) {
    const std::size_t colours = pMap.Table.size() / 4;
    std::vector<std::uint8_t> order(colours);  // new position of each entry
    std::uint8_t next = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < colours; ++i) {
            if ((pMap.Table[4 * i + 3] == 255) == (pass == 1)) {
                order[i] = next++;
            }
        }
    }
    PngLayout layout;
    layout.ColourType = PNG_COLOR_TYPE_PALETTE;
    layout.BitDepth = IndexBits(colours);
    layout.Palette.resize(colours);
    layout.PaletteAlphas.resize(colours);
    for (std::size_t i = 0; i < colours; ++i) {
        layout.Palette[order[i]] = {pMap.Table[4 * i], pMap.Table[4 * i + 1], pMap.Table[4 * i + 2]};
        layout.PaletteAlphas[order[i]] = pMap.Table[4 * i + 3];
    }
    const auto opaque = std::find(layout.PaletteAlphas.begin(), layout.PaletteAlphas.end(), 255);
    layout.PaletteAlphas.erase(opaque, layout.PaletteAlphas.end());
    const unsigned bits = static_cast<unsigned>(layout.BitDepth);
    const unsigned perByte = 8 / bits;
    layout.RowBytes = (std::size_t{pImage.Width} + perByte - 1) / perByte;
    layout.Rows.assign(layout.RowBytes * pImage.Height, 0);
    for (std::size_t y = 0; y < pImage.Height; ++y) {
        for (std::size_t x = 0; x < pImage.Width; ++x) {
            const unsigned index = order[pMap.Indices[y * pImage.Width + x]];
            const unsigned shift = 8 - bits * (static_cast<unsigned>(x % perByte) + 1);  // leftmost pixel highest
            layout.Rows[y * layout.RowBytes + x / perByte] |= static_cast<std::uint8_t>(index << shift);
        }
    }
    return layout;
}

// Beyond 16 levels, grey takes a byte a pixel either way; a palette would only add its table.
bool IsOpaqueGrey(const RgbaImage& pImage) {
    const std::vector<std::uint8_t>& p = pImage.Pixels;
    for (std::size_t i = 0; i < p.size(); i += 4) {
        if (p[i] != p[i + 1] || p[i] != p[i + 2] || p[i + 3] != 255) {
            return false;
        }
    }
    return true;
}

// Grey or colour, with or without alpha, whichever keeps every pixel.
PngLayout DirectLayout(const RgbaImage& pImage) {
    const std::vector<std::uint8_t>& p = pImage.Pixels;
    bool grey = true;
    bool opaque = true;
    for (std::size_t i = 0; i < p.size() && (grey || opaque); i += 4) {
        grey = grey && p[i] == p[i + 1] && p[i] == p[i + 2];
        opaque = opaque && p[i + 3] == 255;
    }
    PngLayout layout;
    layout.ColourType = grey ? (opaque ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_GRAY_ALPHA)
                             : (opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA);
    const std::size_t channels = (grey ? 1u : 3u) + (opaque ? 0u : 1u);
    layout.RowBytes = std::size_t{pImage.Width} * channels;
    layout.Rows.reserve(layout.RowBytes * pImage.Height);
    for (std::size_t i = 0; i < p.size(); i += 4) {
        layout.Rows.insert(layout.Rows.end(), &p[i], &p[i] + (grey ? 1 : 3));
        if (!opaque) {
            layout.Rows.push_back(p[i + 3]);
        }
    }
    return layout;
}

bool WriteRows(png_structp pPng, png_infop pInfo, const RgbaImage& pImage, const PngLayout& pLayout, PngSink& pSink,
               png_bytepp pRows) {
    if (setjmp(png_jmpbuf(pPng)) != 0) {
        return false;
    }
    png_set_write_fn(pPng, &pSink, WriteToMemory, FlushNothing);
    png_set_write_status_fn(pPng, OnRowWritten);
    png_set_IHDR(pPng, pInfo, pImage.Width, pImage.Height, pLayout.BitDepth, pLayout.ColourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pLayout.ColourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(pPng, pInfo, pLayout.Palette.data(), static_cast<int>(pLayout.Palette.size()));
        if (!pLayout.PaletteAlphas.empty()) {
            png_set_tRNS(pPng, pInfo, pLayout.PaletteAlphas.data(), static_cast<int>(pLayout.PaletteAlphas.size()),
                         nullptr);
        }
        png_set_filter(pPng, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    } else {
        png_set_filter(pPng, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    }
    png_set_compression_level(pPng, 9);
    png_write_info(pPng, pInfo);
    png_write_image(pPng, pRows);
    png_write_end(pPng, pInfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbaImage& pImage, const std::string& pName, std::stop_token pStop) {
    ThrowIfStopRequested(pStop);
    CheckImageSize(pImage.Width, pImage.Height, pName);
    if (pImage.Pixels.size() != std::size_t{pImage.Width} * pImage.Height * 4) {
        throw Error(pName + ": cannot encode PNG: pixel buffer does not match the image size");
    }
    std::optional<ColourMap> colours = MapColours(pImage, 256);
    const PngLayout layout = colours && !(colours->Table.size() > 16 * 4 && IsOpaqueGrey(pImage))
                                 ? PaletteLayout(pImage, std::move(*colours))
                                 : DirectLayout(pImage);
    std::vector<png_bytep> rows(pImage.Height);
    for (std::size_t y = 0; y < pImage.Height; ++y) {
        rows[y] = const_cast<png_bytep>(layout.Rows.data() + y * layout.RowBytes);
    }
    std::vector<std::uint8_t> png;
    png.reserve(layout.Rows.size() / 4 + 1024);
    PngSink sink{&png, &pStop};
    const PngWriteStruct writer(&sink, OnPngWriteError, OnPngWriteWarning);
    if (!writer.Valid()) {
        throw Error(pName + ": cannot encode PNG: libpng could not start");
    }
    if (!WriteRows(writer.Png(), writer.Info(), pImage, layout, sink, rows.data())) {
        if (sink.StopSeen) {
            throw Stopped();
        }
        throw Error(pName + ": cannot encode PNG: " + sink.Message);
    }
    return png;
}

namespace {

std::uint32_t ChunkLength(const std::uint8_t* pBytes) {
    return static_cast<std::uint32_t>(pBytes[0]) << 24 | static_cast<std::uint32_t>(pBytes[1]) << 16 |
           static_cast<std::uint32_t>(pBytes[2]) << 8 | pBytes[3];
}

bool IsCritical(std::string_view pType) { return (pType[0] & 0x20) == 0; }

}  // namespace

// Kept: IHDR, PLTE, tRNS (of a palette only), IDAT and IEND, each with its
// own CRC. Refused: chunks that give colour a meaning (gAMA, sRGB, iCCP,
// cHRM), a colour-key tRNS on grey or RGB, animation, any other critical
// chunk, bit depths other than 8 and interlacing. Other ancillary chunks go.
// What is kept must then decode to exactly the file's pixels.
std::optional<std::vector<std::uint8_t>> PlainPngBytes(std::span<const std::uint8_t> pData, const RgbaImage& pDecoded) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (pData.size() < 8 + 25 || !std::equal(std::begin(kSignature), std::end(kSignature), pData.begin()) ||
        std::memcmp(pData.data() + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const std::uint8_t depth = pData[24];
    const std::uint8_t colourType = pData[25];
    const std::uint8_t interlace = pData[28];
    if (depth != 8 || interlace != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> kept(pData.begin(), pData.begin() + 8);
    std::size_t at = 8;
    bool ended = false;
    while (!ended && at + 12 <= pData.size()) {
        const std::uint32_t length = ChunkLength(pData.data() + at);
        if (length > pData.size() - at - 12) {
            return std::nullopt;
        }
        const std::string_view type(reinterpret_cast<const char*>(pData.data() + at + 4), 4);
        const std::size_t whole = std::size_t{length} + 12;
        if (type == "gAMA" || type == "sRGB" || type == "iCCP" || type == "cHRM" || type == "acTL" ||
            (type == "tRNS" && colourType != PNG_COLOR_TYPE_PALETTE)) {
            return std::nullopt;
        }
        const bool keep = type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT" || type == "IEND";
        if (!keep && IsCritical(type)) {
            return std::nullopt;
        }
        if (keep) {
            kept.insert(kept.end(), pData.begin() + static_cast<std::ptrdiff_t>(at),
                        pData.begin() + static_cast<std::ptrdiff_t>(at + whole));
        }
        ended = type == "IEND";
        at += whole;
    }
    if (!ended) {
        return std::nullopt;
    }
    try {
        const RgbaImage again = DecodePng(kept, "", {});
        if (again.Width != pDecoded.Width || again.Height != pDecoded.Height || again.Pixels != pDecoded.Pixels) {
            return std::nullopt;
        }
    } catch (const Error&) {
        return std::nullopt;
    }
    return kept;
}

}  // namespace veldrin
