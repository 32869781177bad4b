#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace veldrin::test {

// One frame of a generated GIF: palette indices (4-colour global table:
// red, green, blue, white) over its area, its place, delay and disposal.
struct GifFrameSpec {
    std::uint16_t Left = 0;
    std::uint16_t Top = 0;
    std::uint16_t Width = 1;
    std::uint16_t Height = 1;
    std::vector<std::uint8_t> Indices;  // Width*Height; empty: every pixel index 0
    std::uint16_t Delay = 10;           // hundredths of a second
    std::uint8_t Disposal = 1;
    int Transparent = -1;
};

namespace detail {
// LZW data that never grows its table: a clear code every few literals keeps
// every code 3 bits wide. Large, but simple enough to trust.
inline void AppendLzw(std::vector<std::uint8_t>& pOut, const std::vector<std::uint8_t>& pIndices) {
    constexpr unsigned kClear = 4;
    constexpr unsigned kWidth = 3;
    std::vector<std::uint8_t> packed;
    unsigned value = 0;
    unsigned count = 0;
    const auto put = [&](unsigned pCode) {
        value |= pCode << count;
        count += kWidth;
        while (count >= 8) {
            packed.push_back(static_cast<std::uint8_t>(value & 0xFF));
            value >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < pIndices.size(); ++i) {
        if (i % (kClear - 3) == 0) {
            put(kClear);
        }
        put(pIndices[i] & 3u);
    }
    put(kClear + 1);
    if (count > 0) {
        packed.push_back(static_cast<std::uint8_t>(value));
    }
    pOut.push_back(2);  // minimum code size
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
        pOut.push_back(static_cast<std::uint8_t>(length));
        pOut.insert(pOut.end(), packed.begin() + static_cast<long>(at),
                    packed.begin() + static_cast<long>(at + length));
    }
    pOut.push_back(0);
}

inline void AppendU16(std::vector<std::uint8_t>& pOut, std::uint16_t pValue) {
    pOut.push_back(static_cast<std::uint8_t>(pValue & 0xFF));
    pOut.push_back(static_cast<std::uint8_t>(pValue >> 8));
}
}  // namespace detail

// A GIF89a of those frames on a pWidth x pHeight screen, with the trailer.
inline std::vector<std::uint8_t> MakeGif(std::uint16_t pWidth, std::uint16_t pHeight,
                                         const std::vector<GifFrameSpec>& pFrames) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    detail::AppendU16(out, pWidth);
    detail::AppendU16(out, pHeight);
    out.insert(out.end(), {0x81, 0, 0, 255, 0, 0, 0, 160, 0, 0, 0, 255, 255, 255, 255});
    for (const GifFrameSpec& frame : pFrames) {
        const auto flags = static_cast<std::uint8_t>((frame.Disposal << 2) | (frame.Transparent >= 0 ? 1 : 0));
        out.insert(out.end(), {0x21, 0xF9, 4, flags});
        detail::AppendU16(out, frame.Delay);
        out.insert(out.end(), {static_cast<std::uint8_t>(frame.Transparent >= 0 ? frame.Transparent : 0), 0, 0x2C});
        for (const std::uint16_t value : {frame.Left, frame.Top, frame.Width, frame.Height}) {
            detail::AppendU16(out, value);
        }
        out.push_back(0);  // no local table, not interlaced
        std::vector<std::uint8_t> indices = frame.Indices;
        indices.resize(std::size_t{frame.Width} * frame.Height, 0);
        detail::AppendLzw(out, indices);
    }
    out.push_back(0x3B);
    return out;
}

// A full-screen frame of one colour.
inline GifFrameSpec SolidFrame(std::uint16_t pWidth, std::uint16_t pHeight, std::uint8_t pIndex,
                               std::uint16_t pDelay = 10) {
    GifFrameSpec frame;
    frame.Width = pWidth;
    frame.Height = pHeight;
    frame.Indices.assign(std::size_t{pWidth} * pHeight, pIndex);
    frame.Delay = pDelay;
    return frame;
}

}  // namespace veldrin::test
