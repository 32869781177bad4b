/*
 * Decodes each GIF in a table of corpus files and checks its canvas size, how many pixels are
 * fully transparent, and that alpha is only ever 0 or 255. It then checks the pixels a frame
 * leaves uncovered, a frame clipped at the screen edges, and the refusal of broken and cut-short
 * files. All decoding goes through the shared helpers, so every error text starts with the file's
 * path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "imaging_helpers.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace veldrin::test;

// ---------------------------------------------------------------- GIF

struct GifCase {
    const char* File;
    std::uint32_t Width;
    std::uint32_t Height;
    // How many pixels of the decoded canvas must have alpha 0.
    std::size_t Transparent;
};

class GifCorpus : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifCorpus, FirstFrameOnTheScreenCanvas) {
    const RgbaImage image = DecodeFile(Corpus(std::string("gif/") + GetParam().File));
    EXPECT_EQ(image.Width, GetParam().Width);
    EXPECT_EQ(image.Height, GetParam().Height);
    // Asserted first so the counts below cover exactly one alpha byte per canvas pixel;
    // std::size_t{} widens the width before the multiply.
    ASSERT_EQ(AlphaPlane(image).size(), std::size_t{GetParam().Width} * GetParam().Height);
    EXPECT_EQ(CountAlpha(image, 0), GetParam().Transparent);
    EXPECT_EQ(CountAlpha(image, 0) + CountAlpha(image, 255), AlphaPlane(image).size()) << "alpha only 0 or 255";
}

// Test names are the file stems, since a gtest name cannot hold the dot: hopper_resized.gif runs
// as hopper_resized.
INSTANTIATE_TEST_SUITE_P(
    Gif, GifCorpus,
    ::testing::Values(GifCase{"hopper.gif", 128, 128, 0}, GifCase{"transparent.gif", 200, 150, 20114},
                      GifCase{"hopper_resized.gif", 64, 64, 0}, GifCase{"first_frame_transparency.gif", 75, 50, 2500},
                      GifCase{"dispose_bgnd.gif", 100, 100, 0}, GifCase{"missing_background.gif", 32, 32, 871},
                      GifCase{"chi.gif", 320, 240, 0}, GifCase{"dispose_bgnd_transparency.gif", 38, 32, 572}),
    [](const auto& pInfo) { return fs::path(pInfo.param.File).stem().string(); });

TEST(GifDecode, UncoveredColumnsAreTransparent) {
    // The interlaced 50x50 frame starts at x = 25 on a 75x50 screen.
    const RgbaImage image = DecodeFile(Corpus("gif/first_frame_transparency.gif"));
    for (std::uint32_t y = 0; y < 50; ++y) {
        for (std::uint32_t x = 0; x < 25; ++x) {
            ASSERT_EQ(AlphaAt(image, x, y), 0) << "at " << x << "," << y;
        }
    }
}

TEST(GifDecode, FrameIsClippedAndBadIndicesAreSafe) {
    // 4x2 screen, colours red and green, transparent index 1. A 4x3 frame at (2,0)
    // runs off the right and bottom edges; index 3 lies past the table.
    const RgbaImage image = DecodeFile(Fixture("clipped_frame.gif"));
    ASSERT_EQ(image.Width, 4u);
    ASSERT_EQ(image.Height, 2u);
    EXPECT_EQ(image.Pixels, Hex("00000000 00000000 FF0000FF 00000000"
                                "00000000 00000000 000000FF FF0000FF"));
}

TEST(GifDecode, BrokenFilesAreRefused) {
    EXPECT_TRUE(Refused(Corpus("gif/decompression_bomb.gif"), "truncated GIF data"));
    EXPECT_TRUE(Refused(Corpus("gif/zero_width.gif"), "image is 0x32 px, it has no pixels"));
    EXPECT_TRUE(Refused(Fixture("no_image.gif"), "no image in file"));
    const Bytes whole = ReadFileBytes(Corpus("gif/hopper.gif"));
    // Tries every 331st prefix length from 6 up to nine tenths of the file: a 1000-byte file would
    // be cut at 6, 337 and 668, and each prefix must be refused as truncated.
    for (std::size_t cut = 6; cut < whole.size() * 9 / 10; cut += 331) {
        EXPECT_TRUE(Refused(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), "cut.gif",
                            "truncated GIF data"))
            << "cut at " << cut;
    }
}

}  // namespace
}  // namespace veldrin
