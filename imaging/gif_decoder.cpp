// GIF through giflib's record reader. Only the first frame is wanted, so the
// file is read record by record up to it: DGifSlurp would decode every frame
// and allocate each at the size its descriptor claims.
//
// The first frame is placed on the logical screen. Pixels it does not cover,
// and pixels of its transparent index, get alpha 0; all others alpha 255.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/stop.h"
#include "imaging/c_handles.h"
#include "imaging/decoders.h"
#include "imaging/gif_parts.h"

namespace veldrin {

int ReadFromMemory(GifFileType* pFile, GifByteType* pBuffer, int pLength) {
    auto* reader = static_cast<MemoryReader*>(pFile->UserData);
    const std::size_t wanted = static_cast<std::size_t>(std::max(pLength, 0));
    const std::size_t count = std::min(wanted, reader->Data.size() - reader->Offset);
    std::memcpy(pBuffer, reader->Data.data() + reader->Offset, count);
    reader->Offset += count;
    return static_cast<int>(count);
}

namespace {
std::string GifMessage(int pError) {
    const char* message = GifErrorString(pError);
    return message != nullptr ? message : "error " + std::to_string(pError);
}
}  // namespace

[[noreturn]] void ThrowGifError(int pError, const std::string& pName) {
    // giflib sets no code when the data ends right after an image descriptor,
    // and reports a read past the end of memory as a failed file read.
    if (pError == 0 || pError == D_GIF_ERR_READ_FAILED) {
        throw Error(pName + ": truncated GIF data");
    }
    throw Error(pName + ": cannot decode GIF: " + GifMessage(pError));
}

GifHandle OpenGif(MemoryReader& pReader, const std::string& pName) {
    int error = 0;
    GifHandle gif(DGifOpen(&pReader, ReadFromMemory, &error));
    // giflib says only that the screen could not be read, also when the data
    // ends inside it or its colour table.
    const std::span<const std::uint8_t> data = pReader.Data;
    const std::size_t screenEnd =
        data.size() >= 11 && (data[10] & 0x80) != 0 ? 13 + (std::size_t{3} << ((data[10] & 7) + 1)) : 13;
    if (!gif && error == D_GIF_ERR_NO_SCRN_DSCR && data.size() < screenEnd) {
        ThrowGifError(D_GIF_ERR_READ_FAILED, pName);
    }
    if (!gif) {
        ThrowGifError(error, pName);
    }
    return gif;
}

namespace {

// Reads one extension; a Graphic Control Extension sets the transparent index
// for the image that follows it.
void ReadExtension(GifFileType* pGif, int& pTransparent, const std::string& pName) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(pGif, &code, &block) == GIF_ERROR) {
        ThrowGifError(pGif->Error, pName);
    }
    GraphicsControlBlock control;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 &&
        DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        pTransparent = control.TransparentColor;
    }
    while (block != nullptr) {
        if (DGifGetExtensionNext(pGif, &block) == GIF_ERROR) {
            ThrowGifError(pGif->Error, pName);
        }
    }
}

}  // namespace

// Indices past the colour table (or with no table at all) show opaque black.
Palette MakePalette(const ColorMapObject* pMap, int pTransparent) {
    Palette palette;
    palette.fill({0, 0, 0, 255});
    const int count = pMap != nullptr ? std::min(pMap->ColorCount, 256) : 0;
    for (int i = 0; i < count; ++i) {
        const GifColorType& colour = pMap->Colors[i];
        palette[static_cast<std::size_t>(i)] = {colour.Red, colour.Green, colour.Blue, 255};
    }
    if (pTransparent >= 0 && pTransparent < 256) {
        palette[static_cast<std::size_t>(pTransparent)] = {0, 0, 0, 0};
    }
    return palette;
}

// Frame rows in the order they are stored: Adam-style four passes when interlaced.
std::vector<int> RowOrder(int pHeight, bool pInterlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(pHeight));
    if (!pInterlaced) {
        for (int y = 0; y < pHeight; ++y) {
            rows.push_back(y);
        }
        return rows;
    }
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < pHeight; y += kStep[pass]) {
            rows.push_back(y);
        }
    }
    return rows;
}

namespace {

// One decoded frame row onto the canvas, clipped to the screen's width.
void PaintRow(const std::vector<GifPixelType>& pLine, const Palette& pPalette, std::size_t pLeft, std::size_t pScreenY,
              RgbaImage& pCanvas) {
    if (pLeft >= pCanvas.Width) {
        return;
    }
    const std::size_t count = std::min(pLine.size(), std::size_t{pCanvas.Width} - pLeft);
    std::uint8_t* out = pCanvas.Pixels.data() + (pScreenY * pCanvas.Width + pLeft) * 4;
    for (std::size_t x = 0; x < count; ++x, out += 4) {
        std::memcpy(out, pPalette[pLine[x]].data(), 4);
    }
}

// Decodes the current frame onto the canvas, clipped to it. Reading stops once
// every row that shows has been painted; the rest of the frame is not needed.
void ComposeFrame(GifFileType* pGif, int pTransparent, RgbaImage& pCanvas, const std::string& pName,
                  const std::stop_token& pStop) {
    const GifImageDesc& frame = pGif->Image;
    // Interlaced rows are decoded even when clipped away, so the frame's own size bounds the work.
    if (static_cast<std::uint64_t>(frame.Width) * static_cast<std::uint64_t>(frame.Height) > kMaxPixels) {
        throw Error(pName + ": frame of " + std::to_string(frame.Width) + "x" + std::to_string(frame.Height) +
                    " px is larger than Veldrin accepts");
    }
    const auto top = static_cast<std::size_t>(frame.Top);
    const std::size_t height = static_cast<std::size_t>(std::max(frame.Height, 0));
    std::size_t rowsLeft = std::min(height, pCanvas.Height - std::min<std::size_t>(top, pCanvas.Height));
    if (frame.Width <= 0 || rowsLeft == 0) {
        return;  // nothing of it shows
    }
    const Palette palette = MakePalette(frame.ColorMap != nullptr ? frame.ColorMap : pGif->SColorMap, pTransparent);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (const int y : RowOrder(frame.Height, frame.Interlace)) {
        ThrowIfStopRequested(pStop);
        if (DGifGetLine(pGif, line.data(), frame.Width) == GIF_ERROR) {
            ThrowGifError(pGif->Error, pName);
        }
        const std::size_t screenY = top + static_cast<std::size_t>(y);
        if (screenY < pCanvas.Height) {
            PaintRow(line, palette, static_cast<std::size_t>(frame.Left), screenY, pCanvas);
            if (--rowsLeft == 0) {
                return;
            }
        }
    }
}

}  // namespace

RgbaImage DecodeGif(std::span<const std::uint8_t> pData, const std::string& pName, const std::stop_token& pStop) {
    MemoryReader reader{pData};
    const GifHandle gif = OpenGif(reader, pName);
    CheckGifDataHoldsPixels(pData, pName);
    // Transparent black everywhere the first frame will not paint.
    RgbaImage canvas = MakeRgbaImage(static_cast<std::uint32_t>(std::max(gif->SWidth, 0)),
                                     static_cast<std::uint32_t>(std::max(gif->SHeight, 0)), pName, pStop);
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            ThrowGifError(gif->Error, pName);
        }
        if (type == EXTENSION_RECORD_TYPE) {
            ReadExtension(gif.get(), transparent, pName);
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                ThrowGifError(gif->Error, pName);
            }
            ComposeFrame(gif.get(), transparent, canvas, pName, pStop);
            return canvas;
        } else if (type == TERMINATE_RECORD_TYPE) {
            throw Error(pName + ": no image in file");
        }
    }
}

}  // namespace veldrin
