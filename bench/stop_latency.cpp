// veldrin_stop_latency: how long a conversion takes to end once a stop is
// requested (the window closed) at points spread over one 8192 x 8192 image,
// against the time the image takes whole. The longest wait is the longest
// step that cannot look for a stop part-way.
#include <png.h>
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkdtemp is POSIX, declared here only

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "conversion/conversion.h"

namespace veldrin::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr std::uint32_t kSide = 8192;
constexpr int kStops = 12;

// Colour gradients and grain under a feathered alpha vignette, so that every
// step (decoding, premultiplying, JPEG, the alpha plane) has real work.
void WriteImage(const std::filesystem::path& pFile) {
    std::vector<std::uint8_t> rgba(std::size_t{kSide} * kSide * 4);
    std::uint32_t grain = 2463534242u;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            grain ^= grain << 13;
            grain ^= grain >> 17;
            grain ^= grain << 5;
            const double dx = (x + 0.5) / kSide * 2 - 1;
            const double dy = (y + 0.5) / kSide * 2 - 1;
            const double edge = std::clamp((1 - std::sqrt(dx * dx + dy * dy)) / 0.2, 0.0, 1.0);
            std::uint8_t* pixel = rgba.data() + (std::size_t{y} * kSide + x) * 4;
            pixel[0] = static_cast<std::uint8_t>(x / 32 + (grain & 15));
            pixel[1] = static_cast<std::uint8_t>(y / 32 + (grain >> 4 & 15));
            pixel[2] = static_cast<std::uint8_t>((x + y) / 64);
            pixel[3] = static_cast<std::uint8_t>(std::lround(255 * edge));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, pFile.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("cannot write the test image: ") + image.message);
    }
}

class StoppableReporter : public ConversionReporter {
public:
    explicit StoppableReporter(std::stop_token pStop) : m_stop(std::move(pStop)) {}
    void UpdateStatusLabel(const std::string&) override {}
    void UpdateProgress(std::int32_t) override {}
    std::stop_token StopToken() const override { return m_stop; }

private:
    std::stop_token m_stop;
};

struct Run {
    double Whole = 0;    // from start to the end of the conversion
    double Latency = 0;  // from the stop request to the end
    bool Stopped = false;
};

// One conversion on its own thread, asked to stop pAt after it started
// (never, when pAt is negative).
Run ConvertStoppingAt(const std::filesystem::path& pImage, const std::filesystem::path& pOut, double pAt) {
    std::stop_source stop;
    StoppableReporter reporter(stop.get_token());
    Run run;
    Clock::time_point ended;
    const Clock::time_point start = Clock::now();
    std::thread worker([&] {
        run.Stopped =
            Convert({pOut, true, {.JpegQuality = 80}, 1}, {{pImage, u"large"}}, reporter) == ConversionResult::Stopped;
        ended = Clock::now();
    });
    if (pAt >= 0) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(Seconds(pAt)));
        const Clock::time_point requested = Clock::now();
        stop.request_stop();
        worker.join();
        run.Latency = std::max(0.0, Seconds(ended - requested).count());
    } else {
        worker.join();
    }
    run.Whole = Seconds(ended - start).count();
    return run;
}

int MeasureStops() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veldrin-stop-XXXXXX").string();
    const std::filesystem::path dir = ::mkdtemp(pattern.data());
    const std::filesystem::path image = dir / "large.png";
    const std::filesystem::path movie = dir / "large.swf";
    WriteImage(image);
    // The first run also pays for fresh memory; the stops are spread over a warm one.
    const double whole = std::min(ConvertStoppingAt(image, movie, -1).Whole, ConvertStoppingAt(image, movie, -1).Whole);
    std::printf("one %u x %u image, compressed movie, 1 job: %.2f s whole\n", kSide, kSide, whole);
    double longest = 0;
    for (int i = 0; i < kStops; ++i) {
        const double at = whole * i / kStops;
        const Run run = ConvertStoppingAt(image, movie, at);
        longest = std::max(longest, run.Latency);
        std::printf("  stop at %5.2f s: ended %6.3f s later%s\n", at, run.Latency, run.Stopped ? "" : " (finished)");
    }
    std::printf("longest wait after a stop: %.3f s\n", longest);
    std::filesystem::remove_all(dir);
    return 0;
}

}  // namespace
}  // namespace veldrin::bench

int main() {
    try {
        return veldrin::bench::MeasureStops();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veldrin_stop_latency: %s\n", e.what());
        return 1;
    }
}
