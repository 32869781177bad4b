// Pixel layouts for lossless bitmaps: colours counted into a table, and ARGB.
#include <unordered_map>

#include "base/stop.h"
#include "imaging/imaging.h"

namespace veldrin {

namespace {

std::uint32_t PixelKey(const std::uint8_t* pPixel) {
    return static_cast<std::uint32_t>(pPixel[0]) << 24 | static_cast<std::uint32_t>(pPixel[1]) << 16 |
           static_cast<std::uint32_t>(pPixel[2]) << 8 | pPixel[3];
}

}  // namespace

std::optional<ColourMap> MapColours(const RgbaImage& pImage, std::size_t pMaxColours) {
    const std::size_t pixels = pImage.Pixels.size() / 4;
    ColourMap map;
    map.Indices.resize(pixels);
    std::unordered_map<std::uint32_t, std::uint8_t> seen;
    seen.reserve(pMaxColours + 1);
    const std::uint8_t* pixel = pImage.Pixels.data();
    for (std::size_t i = 0; i < pixels; ++i, pixel += 4) {
        const auto [at, added] = seen.try_emplace(PixelKey(pixel), static_cast<std::uint8_t>(seen.size()));
        if (added) {
            if (seen.size() > pMaxColours) {
                return std::nullopt;  // a photo ends here after a few hundred pixels
            }
            map.Table.insert(map.Table.end(), pixel, pixel + 4);
        }
        map.Indices[i] = at->second;
    }
    return map;
}

std::vector<std::uint8_t> ToArgb(const RgbaImage& pImage, std::stop_token pStop) {
    std::vector<std::uint8_t> argb(pImage.Pixels.size());
    const std::size_t pixels = argb.size() / 4;
    constexpr std::size_t kBand = std::size_t{1} << 20;  // pixels between looks for a stop
    for (std::size_t i = 0; i < pixels; ++i) {
        if (i % kBand == 0) {
            ThrowIfStopRequested(pStop);
        }
        const std::uint8_t* in = &pImage.Pixels[4 * i];
        std::uint8_t* out = &argb[4 * i];
        out[0] = in[3];
        out[1] = in[0];
        out[2] = in[1];
        out[3] = in[2];
    }
    return argb;
}

}  // namespace veldrin
