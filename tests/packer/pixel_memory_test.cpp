// The jobs of one conversion share the process's budget of decoded pixels:
// measured in a child process, which packs four of the largest images
// Veldrin takes (1 GiB of pixels each) with four jobs. Decoded one after
// another they hold about 1 GiB at most; decoded at once, 4 GiB.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "blank_images.h"
#include "imaging/imaging.h"
#include "imaging/pixel_budget.h"
#include "packer/movie_sink.h"
#include "packer/pipeline.h"
#include "sanitized.h"
#include "temp_dir.h"
#include "test_files.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Runs pWork in a child process; its exit status and its peak resident set.
template <typename Work>
std::pair<int, std::uint64_t> InChild(Work pWork) {
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 1;
        try {
            status = pWork() ? 0 : 1;
        } catch (...) {
            status = 2;
        }
        ::_exit(status);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, static_cast<std::uint64_t>(usage.ru_maxrss) * 1024};
}

TEST(PixelMemory, FourLargestImagesWithFourJobsShareOneBudget) {
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory would be measured with the pixels";
    }
    const TempDir dir;
    std::vector<ImageEntry> entries;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        WriteBlankPng(dir / name, 16384, 16384);
        entries.push_back({dir / name, u"image"});
    }
    const auto [status, peak] = InChild([&] {
        // Each image decoded as packing decodes it; its bitmap a small one
        // made beforehand, so the child spends its time on the pixels alone.
        const auto small = std::make_shared<const EncodedBitmap>(EncodeBitmap(Corpus("pngsuite/basn6a08.png"), {}));
        const BitmapSource decodeOnly = [&](const std::filesystem::path& pFile, const EncodingOptions&,
                                            const std::stop_token& pStop) {
            const RgbaImage image = DecodeImage(ReadImageFile(pFile, pStop), pFile.string(), pStop);
            return image.Width == 16384 ? small : nullptr;
        };
        MemorySink sink;
        Packer packer(false, 80, sink);
        return AddImages(
            packer, entries, 4, [](std::size_t) { return true; }, {}, decodeOnly);
    });
    EXPECT_EQ(status, 0);
    EXPECT_GE(peak, PixelBudget::Shared().Bytes()) << "not one image decoded";
    EXPECT_LT(peak, 2048 * kMiB);
}

}  // namespace
}  // namespace veldrin
