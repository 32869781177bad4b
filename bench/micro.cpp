// veldrin_micro: Google Benchmark timings of the encoder's builders, the
// per-pixel passes of image preparation and the packer's finished movie.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "encoder/tag_maker.h"
#include "imaging/imaging.h"
#include "packer/image_ids.h"
#include "packer/movie_sink.h"
#include "packer/packer.h"

namespace veldrin::bench {

namespace {

constexpr std::uint16_t kPhotoWidth = 1920;
constexpr std::uint16_t kPhotoHeight = 1080;
constexpr std::size_t kMovieSymbols = 50;
constexpr std::size_t kSymbolJpegBytes = 1 << 20;  // 50 symbols: a movie of about 50 MB

// xorshift64: entropy-coded JPEG data looks like this to zlib.
std::vector<std::uint8_t> RandomBytes(std::size_t pCount, std::uint64_t pSeed) {
    std::vector<std::uint8_t> bytes(pCount);
    std::uint64_t state = pSeed;
    for (std::uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// A feathered elliptic vignette, as the photos set has: opaque middle, soft rim, clear corners.
std::uint8_t VignetteAlpha(std::uint32_t pX, std::uint32_t pY, std::uint32_t pWidth, std::uint32_t pHeight) {
    const double dx = (pX + 0.5) / pWidth * 2 - 1;
    const double dy = (pY + 0.5) / pHeight * 2 - 1;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double t = std::clamp((1 - r) / 0.2, 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(255 * t * t * (3 - 2 * t)));
}

std::vector<std::uint8_t> VignettePlane(std::uint32_t pWidth, std::uint32_t pHeight) {
    std::vector<std::uint8_t> plane(std::size_t{pWidth} * pHeight);
    for (std::uint32_t y = 0; y < pHeight; ++y) {
        for (std::uint32_t x = 0; x < pWidth; ++x) {
            plane[std::size_t{y} * pWidth + x] = VignetteAlpha(x, y, pWidth, pHeight);
        }
    }
    return plane;
}

// Random colour; alpha from the vignette (mostly opaque, as photos are) or,
// with pVignette false, random too (no pixel opaque: the worst case, near
// what icons on a transparent ground give).
RgbaImage PhotoImage(bool pVignette = true) {
    RgbaImage image{kPhotoWidth, kPhotoHeight, RandomBytes(std::size_t{kPhotoWidth} * kPhotoHeight * 4, 7)};
    const std::vector<std::uint8_t> alpha = VignettePlane(kPhotoWidth, kPhotoHeight);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        image.Pixels[4 * i + 3] = pVignette ? alpha[i] : static_cast<std::uint8_t>(image.Pixels[4 * i + 3] % 255);
    }
    return image;
}

void BM_GetRect(benchmark::State& pState) {
    const TagMaker& tags = TagMaker::Instance();
    for (auto _ : pState) {
        benchmark::DoNotOptimize(tags.GetRect(0, 550, 0, 400));
    }
}
BENCHMARK(BM_GetRect);

void BM_GetDefineShape(benchmark::State& pState) {
    const TagMaker& tags = TagMaker::Instance();
    for (auto _ : pState) {
        benchmark::DoNotOptimize(tags.GetDefineShape(2, 1, kPhotoWidth, kPhotoHeight));
    }
}
BENCHMARK(BM_GetDefineShape);

void BM_GetDefineSprite(benchmark::State& pState) {
    const TagMaker& tags = TagMaker::Instance();
    for (auto _ : pState) {
        benchmark::DoNotOptimize(tags.GetDefineSprite(3, 2, 1));
    }
}
BENCHMARK(BM_GetDefineSprite);

void BM_GetPlaceObject2(benchmark::State& pState) {
    const TagMaker& tags = TagMaker::Instance();
    for (auto _ : pState) {
        benchmark::DoNotOptimize(tags.GetPlaceObject2(3, 1, u"photo_01"));
    }
}
BENCHMARK(BM_GetPlaceObject2);

// A 2-megapixel alpha plane: the zlib compression inside dominates.
void BM_GetDefineBitsJPEG3(benchmark::State& pState) {
    const TagMaker& tags = TagMaker::Instance();
    const std::vector<std::uint8_t> jpeg = RandomBytes(600 * 1024, 3);
    const std::vector<std::uint8_t> alpha = VignettePlane(kPhotoWidth, kPhotoHeight);
    for (auto _ : pState) {
        benchmark::DoNotOptimize(tags.GetDefineBitsJPEG3(1, jpeg, alpha));
    }
    pState.SetBytesProcessed(static_cast<std::int64_t>(pState.iterations()) * static_cast<std::int64_t>(alpha.size()));
}
BENCHMARK(BM_GetDefineBitsJPEG3)->Unit(benchmark::kMillisecond);

void BM_PremultiplyAlpha(benchmark::State& pState) {
    RgbaImage image = PhotoImage(pState.range(0) == 0);
    for (auto _ : pState) {
        PremultiplyAlpha(image);
        benchmark::ClobberMemory();
    }
    pState.SetBytesProcessed(static_cast<std::int64_t>(pState.iterations()) *
                             static_cast<std::int64_t>(image.Pixels.size()));
}
BENCHMARK(BM_PremultiplyAlpha)->ArgName("translucent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AlphaPlane(benchmark::State& pState) {
    const RgbaImage image = PhotoImage();
    for (auto _ : pState) {
        benchmark::DoNotOptimize(AlphaPlane(image));
    }
    pState.SetBytesProcessed(static_cast<std::int64_t>(pState.iterations()) *
                             static_cast<std::int64_t>(image.Pixels.size()));
}
BENCHMARK(BM_AlphaPlane)->Unit(benchmark::kMillisecond);

// About 50 MB of symbols: 1 MB of JPEG-like bytes and a small alpha plane each.
std::vector<Bytes> LargeMovieSymbols() {
    const TagMaker& tags = TagMaker::Instance();
    const std::vector<std::uint8_t> jpeg = RandomBytes(kMovieSymbols * kSymbolJpegBytes, 11);
    const std::vector<std::uint8_t> alpha = VignettePlane(128, 128);
    std::vector<Bytes> symbols;
    for (std::size_t i = 0; i < kMovieSymbols; ++i) {
        const ImageIds ids = ImageIdsAt(kFirstId, kFirstDepth, i);
        ByteWriter symbol;
        symbol.Raw(tags.GetDefineBitsJPEG3(ids.Bitmap, std::span(jpeg).subspan(i * kSymbolJpegBytes, kSymbolJpegBytes),
                                           alpha));
        symbol.Raw(tags.GetDefineShape(ids.Shape, ids.Bitmap, 128, 128));
        symbol.Raw(tags.GetDefineSprite(ids.Sprite, ids.Shape, ids.Depth));
        symbol.Raw(tags.GetPlaceObject2(ids.Sprite, ids.Depth, u"image"));
        symbols.push_back(std::move(symbol).Take());
    }
    return symbols;
}

// The packer's own road for a finished movie, the symbols made beforehand:
// appending (deflated on the way with compression) and finishing, into memory.
void BM_PackMovie(benchmark::State& pState) {
    const std::vector<Bytes> symbols = LargeMovieSymbols();
    std::size_t bytes = 0;
    for (const Bytes& symbol : symbols) {
        bytes += symbol.size();
    }
    for (auto _ : pState) {
        MemorySink sink;
        Packer packer(pState.range(0) != 0, 80, sink);
        for (const Bytes& symbol : symbols) {
            packer.AppendImageSymbol(symbol);
        }
        benchmark::DoNotOptimize(packer.FinishStream());
        benchmark::DoNotOptimize(sink.Contents().data());
    }
    pState.SetBytesProcessed(static_cast<std::int64_t>(pState.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PackMovie)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace veldrin::bench

BENCHMARK_MAIN();
