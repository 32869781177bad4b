/*
 * Checks premultiplication against a reference that rounds channel * alpha / 255 to nearest.
 * PremultiplyAlpha is tested alone; TakeAlphaAndPremultiply must return the plane AlphaPlane gives
 * before premultiplying and leave the same pixels. Inputs are synthetic rows sized around blocks
 * of sixteen, an image just past 1024 square, and decoded files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging_helpers.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace veldrin::test;

// ---------------------------------------------------------------- premultiply and alpha plane

// Every (colour, alpha) pair, then a few more pixels: whole blocks of sixteen
// pixels take the vector path, the odd pixels at the end the scalar one, and
// both must round to nearest. The plane must hold the alphas before the
// colour changed.
class PremultiplyEveryPair : public ::testing::TestWithParam<std::size_t> {
protected:
    static RgbaImage EveryPairThen(std::size_t pExtra) {
        RgbaImage image;
        for (std::size_t i = 0; i < 65536 + pExtra; ++i) {
            const auto colour = static_cast<std::uint8_t>(i);
            // Colour is the low byte of i; alpha is the high byte xored with the top bits of i *
            // 7, since * and >> bind tighter than ^.
            const auto alpha = static_cast<std::uint8_t>(i >> 8 ^ i * 7 >> 16);
            image.Pixels.insert(image.Pixels.end(), {colour, static_cast<std::uint8_t>(255 - colour), 7, alpha});
        }
        image.Width = static_cast<std::uint32_t>(image.Pixels.size() / 4);
        image.Height = 1;
        return image;
    }

    static void ExpectPremultiplied(const Bytes& pBefore, const Bytes& pAfter) {
        ASSERT_EQ(pAfter.size(), pBefore.size());
        for (std::size_t i = 0; i < pBefore.size(); ++i) {
            // i | 3 is the alpha byte of i's pixel: byte 9, pixel 2's green, gives 11.
            const double alpha = pBefore[i | 3];
            // Colour 200 at alpha 128 gives 200 * 128 / 255 = 100.39, which rounds to 100.
            const auto rounded = static_cast<std::uint8_t>(std::lround(pBefore[i] * alpha / 255));
            // The alpha byte itself must stay as it was.
            const auto expected = (i & 3) == 3 ? pBefore[i] : rounded;
            ASSERT_EQ(pAfter[i], expected) << "pixel " << i / 4 << " colour " << int{pBefore[i]} << " alpha " << alpha;
        }
    }
};

TEST_P(PremultiplyEveryPair, RoundsToNearest) {
    RgbaImage image = EveryPairThen(GetParam());
    // Copied first, since the call changes the pixels in place.
    const Bytes before = image.Pixels;
    PremultiplyAlpha(image);
    ExpectPremultiplied(before, image.Pixels);
}

TEST_P(PremultiplyEveryPair, TakesThePlaneOfTheAlphasBefore) {
    RgbaImage image = EveryPairThen(GetParam());
    const Bytes before = image.Pixels;
    const Bytes plane = TakeAlphaAndPremultiply(image);
    ExpectPremultiplied(before, image.Pixels);
    ASSERT_EQ(plane.size(), before.size() / 4);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        ASSERT_EQ(plane[i], before[4 * i + 3]) << "pixel " << i;
    }
}

// 65536 is a multiple of sixteen, so 0 and 16 leave no scalar tail, while 1, 15, 17 and 31 leave
// tails of 1, 15, 1 and 15 pixels.
INSTANTIATE_TEST_SUITE_P(ExtraPixels, PremultiplyEveryPair, ::testing::Values(0, 1, 15, 16, 17, 31),
                         [](const auto& pRow) { return "Plus" + std::to_string(pRow.param); });

TEST(PremultiplyAlpha, ImagesSmallerThanOneBlock) {
    for (std::size_t count = 1; count < 40; ++count) {
        RgbaImage image{static_cast<std::uint32_t>(count), 1, {}};
        for (std::size_t i = 0; i < count; ++i) {
            // Alpha i * 37 wraps at a byte: pixel 0 gets 0, pixel 7 gets 3.
            image.Pixels.insert(image.Pixels.end(), {200, 100, 50, static_cast<std::uint8_t>(i * 37)});
        }
        RgbaImage apart = image;
        // The plane is taken before PremultiplyAlpha, as the combined call must do.
        const Bytes plane = AlphaPlane(apart);
        PremultiplyAlpha(apart);
        EXPECT_EQ(TakeAlphaAndPremultiply(image), plane) << count << " pixels";
        EXPECT_EQ(image.Pixels, apart.Pixels) << count << " pixels";
        // Pixel 0's alpha is 0 at every count, so its red of 200 must become 0.
        EXPECT_EQ(image.Pixels[0], 0) << "alpha 0 turns the colour black";
    }
}

TEST(PremultiplyAlpha, FixturePixels) {
    RgbaImage image = DecodeFile(Fixture("alpha_2x2.png"));
    EXPECT_EQ(AlphaPlane(image), Hex("00 40 80 FF"));
    PremultiplyAlpha(image);
    // Transparent turns black, (200,100,50) at 128 halves, opaque stays.
    EXPECT_EQ(image.Pixels, Hex("00000000 32190D40 64321980 C86432FF"));
    // Premultiplying keeps each alpha byte, so the plane is unchanged.
    EXPECT_EQ(AlphaPlane(image), Hex("00 40 80 FF"));
}

TEST(TakeAlphaAndPremultiply, SameAsTheTwoStepsApart) {
    RgbaImage apart = DecodeFile(Corpus("pngsuite/basn6a08.png"));
    RgbaImage together = apart;
    const Bytes plane = AlphaPlane(apart);
    PremultiplyAlpha(apart);
    EXPECT_EQ(TakeAlphaAndPremultiply(together), plane);
    EXPECT_EQ(together.Pixels, apart.Pixels);
}

// Large images are taken in bands of pixels (a stop is looked for between
// them); the bands must join without a seam.
TEST(TakeAlphaAndPremultiply, SameAsTheTwoStepsApartAcrossBands) {
    RgbaImage apart;
    apart.Width = 1024 + 1;
    apart.Height = 1024 + 3;
    // std::size_t{Width} makes the product size_t rather than 32-bit.
    apart.Pixels.resize(std::size_t{apart.Width} * apart.Height * 4);
    for (std::size_t i = 0; i < apart.Pixels.size(); ++i) {
        // Bytes from a multiplicative hash of the index, so colours and alphas vary across the
        // image.
        apart.Pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    }
    RgbaImage together = apart;
    const Bytes plane = AlphaPlane(apart);
    PremultiplyAlpha(apart);
    EXPECT_EQ(TakeAlphaAndPremultiply(together), plane);
    EXPECT_EQ(together.Pixels, apart.Pixels);
}

TEST(AlphaPlane, OneTransparentPixel) {
    const RgbaImage image = DecodeFile(Fixture("transparent_1x1.png"));
    // A fully transparent pixel gives a plane of one zero.
    EXPECT_EQ(AlphaPlane(image), Hex("00"));
}

}  // namespace
}  // namespace veldrin
