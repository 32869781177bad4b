// Every frame of a GIF, composited as browsers do. The first-frame decoder
// (gif_decoder.cpp) stays apart: it stops reading as soon as the visible rows
// of the first frame are painted, which a still image needs and this cannot.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/stop.h"
#include "imaging/decoders.h"
#include "imaging/gif_parts.h"
#include "imaging/imaging.h"

namespace veldrin {

namespace {

// What a Graphic Control Extension says of the image after it.
struct FrameControl {
    int Disposal = DISPOSAL_UNSPECIFIED;
    int Transparent = NO_TRANSPARENT_COLOR;
    std::uint32_t Delay = 0;
};

// The part of the screen a frame covers, clipped to it.
struct Area {
    std::size_t Left = 0;
    std::size_t Top = 0;
    std::size_t Right = 0;
    std::size_t Bottom = 0;
};

Area ClippedArea(const GifImageDesc& pFrame, const RgbaImage& pCanvas) {
    const auto clip = [](int pStart, int pLength, std::uint32_t pLimit) {
        const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(std::max(pStart, 0)), pLimit);
        const std::size_t end = std::min<std::size_t>(start + static_cast<std::size_t>(std::max(pLength, 0)), pLimit);
        return std::pair{start, end};
    };
    const auto [left, right] = clip(pFrame.Left, pFrame.Width, pCanvas.Width);
    const auto [top, bottom] = clip(pFrame.Top, pFrame.Height, pCanvas.Height);
    return {left, top, right, bottom};
}

void ClearArea(const Area& pArea, RgbaImage& pCanvas) {
    for (std::size_t y = pArea.Top; y < pArea.Bottom; ++y) {
        std::uint8_t* row = pCanvas.Pixels.data() + (y * pCanvas.Width + pArea.Left) * 4;
        std::memset(row, 0, (pArea.Right - pArea.Left) * 4);
    }
}

// One decoded row over the canvas; the transparent index paints nothing.
void PaintRow(const std::vector<GifPixelType>& pLine, const Palette& pPalette, int pTransparent, const Area& pArea,
              std::size_t pScreenY, RgbaImage& pCanvas) {
    std::uint8_t* out = pCanvas.Pixels.data() + (pScreenY * pCanvas.Width + pArea.Left) * 4;
    for (std::size_t x = 0; x < pArea.Right - pArea.Left; ++x, out += 4) {
        if (pLine[x] != pTransparent) {
            std::memcpy(out, pPalette[pLine[x]].data(), 4);
        }
    }
}

}  // namespace

struct GifFrames::State {
    std::string Name;
    std::stop_token Stop;
    MemoryReader Reader;
    GifHandle Gif;
    RgbaImage Canvas;
    RgbaImage Before;  // the picture before the current frame, kept only for disposal 3
    FrameControl Next;
    FrameControl Shown;
    Area ShownArea;
    std::size_t Number = 0;
    bool Ended = false;

    std::string FrameName() const { return Name + ": frame " + std::to_string(Number + 1); }
    // giflib's error, or plainly a cut-short file when the data ran out.
    [[noreturn]] void ThrowFrameError() const {
        if (Reader.Offset >= Reader.Data.size()) {
            throw Error(FrameName() + ": truncated GIF data");
        }
        ThrowGifError(Gif->Error, FrameName());
    }
    void ReadExtension();
    void UndoShown();
    void Draw();
};

// Only a Graphic Control Extension matters; it applies to the next image alone.
void GifFrames::State::ReadExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(Gif.get(), &code, &block) == GIF_ERROR) {
        ThrowFrameError();
    }
    GraphicsControlBlock control;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 &&
        DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        Next = {control.DisposalMode, control.TransparentColor,
                static_cast<std::uint32_t>(std::max(control.DelayTime, 0))};
    }
    while (block != nullptr) {
        if (DGifGetExtensionNext(Gif.get(), &block) == GIF_ERROR) {
            ThrowFrameError();
        }
    }
}

// The shown frame's disposal, done before the next frame is drawn.
void GifFrames::State::UndoShown() {
    if (Shown.Disposal == DISPOSE_BACKGROUND) {
        ClearArea(ShownArea, Canvas);
    } else if (Shown.Disposal == DISPOSE_PREVIOUS) {
        std::swap(Canvas, Before);
    }
}

// Reads every row of the frame, so the next record can follow; only rows
// that fall on the screen are painted.
void GifFrames::State::Draw() {
    const GifImageDesc& frame = Gif->Image;
    const std::string name = FrameName();
    if (static_cast<std::uint64_t>(std::max(frame.Width, 0)) * static_cast<std::uint64_t>(std::max(frame.Height, 0)) >
        kMaxPixels) {
        throw Error(name + ": " + std::to_string(frame.Width) + "x" + std::to_string(frame.Height) +
                    " px is larger than Veldrin accepts");
    }
    if (Next.Disposal == DISPOSE_PREVIOUS) {
        Before = Canvas;  // the copy the frame's disposal puts back
    }
    const Area area = ClippedArea(frame, Canvas);
    const Palette palette = MakePalette(frame.ColorMap != nullptr ? frame.ColorMap : Gif->SColorMap, Next.Transparent);
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(frame.Width, 0)));
    for (const int y : RowOrder(frame.Height, frame.Interlace)) {
        ThrowIfStopRequested(Stop);
        if (DGifGetLine(Gif.get(), line.data(), frame.Width) == GIF_ERROR) {
            ThrowFrameError();
        }
        const std::size_t screenY = static_cast<std::size_t>(frame.Top) + static_cast<std::size_t>(y);
        if (screenY < area.Bottom) {  // offsets are unsigned: a row is never above the screen
            PaintRow(line, palette, Next.Transparent, area, screenY, Canvas);
        }
    }
    ShownArea = area;
}

GifFrames::GifFrames(std::span<const std::uint8_t> pData, std::string pName, std::stop_token pStop)
    : m_pState(std::make_unique<State>()) {
    State& state = *m_pState;
    state.Name = std::move(pName);
    state.Stop = std::move(pStop);
    state.Reader.Data = pData;
    state.Gif = OpenGif(state.Reader, state.Name);
    state.Canvas = MakeRgbaImage(static_cast<std::uint32_t>(std::max(state.Gif->SWidth, 0)),
                                 static_cast<std::uint32_t>(std::max(state.Gif->SHeight, 0)), state.Name, state.Stop);
}

GifFrames::~GifFrames() = default;
GifFrames::GifFrames(GifFrames&&) noexcept = default;
GifFrames& GifFrames::operator=(GifFrames&&) noexcept = default;

bool GifFrames::Next() {
    State& state = *m_pState;
    while (!state.Ended) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(state.Gif.get(), &type) == GIF_ERROR) {
            // A file that ends after a whole frame, its trailer missing, ends there, as browsers take it.
            if (state.Number > 0 && state.Reader.Offset >= state.Reader.Data.size()) {
                state.Ended = true;
                break;
            }
            state.ThrowFrameError();
        }
        if (type == EXTENSION_RECORD_TYPE) {
            state.ReadExtension();
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(state.Gif.get()) == GIF_ERROR) {
                state.ThrowFrameError();
            }
            state.UndoShown();
            state.Draw();
            state.Shown = std::exchange(state.Next, FrameControl{});
            ++state.Number;
            return true;
        } else if (type == TERMINATE_RECORD_TYPE) {
            state.Ended = true;
        }
    }
    if (state.Number == 0) {
        throw Error(state.Name + ": no image in file");
    }
    return false;
}

const RgbaImage& GifFrames::Picture() const { return m_pState->Canvas; }
std::uint32_t GifFrames::Delay() const { return m_pState->Shown.Delay; }
std::size_t GifFrames::Number() const { return m_pState->Number; }

}  // namespace veldrin
