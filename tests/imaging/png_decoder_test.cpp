/*
 * Checks the PNG decoder against the PngSuite corpus and a few fixtures. Every valid file must
 * decode to its header's size, with four bytes per pixel and opaque alpha where the file has none,
 * and every corrupt file must be refused with a message that names the file. Further tests trace
 * alpha from 8-bit, 16-bit, palette and tRNS sources, compare interlaced files with their plain
 * twins, and cut a file short at many points. The helpers come from imaging_helpers.h, and
 * libpng's simplified reader serves as an independent source of 16-bit alpha.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging_helpers.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace veldrin::test;

// ---------------------------------------------------------------- PngSuite

TEST(ImagingCorpus, IsComplete) {
    // Guards the parameterised tables below against a moved or emptied corpus.
    EXPECT_EQ(ValidPngs().size(), 161u);
    EXPECT_EQ(CorruptPngs().size(), 14u);
}

class PngSuiteValid : public ::testing::TestWithParam<std::string> {};

// Width and height come from the file's own header through ReadPngFacts, so the decoder is judged
// against the file and not against itself.
TEST_P(PngSuiteValid, DecodesToTheHeaderSizeWithAFullAlphaPlane) {
    const fs::path file = Corpus("pngsuite/" + GetParam());
    const Bytes data = ReadFileBytes(file);
    const PngFacts facts = ReadPngFacts(data);
    const RgbaImage image = DecodeImage(data, file.string());
    EXPECT_EQ(image.Width, facts.Width);
    EXPECT_EQ(image.Height, facts.Height);
    ASSERT_EQ(image.Pixels.size(), std::size_t{facts.Width} * facts.Height * 4);
    EXPECT_EQ(AlphaPlane(image).size(), std::size_t{facts.Width} * facts.Height);
    // Files with alpha are not checked value by value here; the tests below do that.
    if (!facts.HasAlpha) {
        EXPECT_EQ(CountAlpha(image, 255), std::size_t{facts.Width} * facts.Height) << "opaque file, alpha not 255";
    }
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteValid, ::testing::ValuesIn(ValidPngs()), TestNameOf);

struct CorruptCase {
    const char* File;
    const char* Fragment;
};

class PngSuiteCorrupt : public ::testing::TestWithParam<CorruptCase> {};

// Refused checks both that decoding fails and that the message holds the given fragment; each
// instance is named after the file's stem, so "xs1n0g01.png" runs as xs1n0g01.
TEST_P(PngSuiteCorrupt, IsRefusedNamingTheFile) {
    EXPECT_TRUE(Refused(Corpus(std::string("pngsuite/") + GetParam().File), GetParam().Fragment));
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteCorrupt,
                         ::testing::Values(CorruptCase{"xs1n0g01.png", "not a PNG, JPEG or GIF image"},
                                           CorruptCase{"xs2n0g01.png", "not a PNG, JPEG or GIF image"},
                                           CorruptCase{"xs4n0g01.png", "not a PNG, JPEG or GIF image"},
                                           CorruptCase{"xs7n0g01.png", "cannot decode PNG: "},
                                           CorruptCase{"xcrn0g04.png", "cannot decode PNG: "},
                                           CorruptCase{"xlfn0g04.png", "cannot decode PNG: "},
                                           CorruptCase{"xhdn0g08.png", "cannot decode PNG: IHDR: CRC error"},
                                           CorruptCase{"xc1n0g08.png", "cannot decode PNG: "},
                                           CorruptCase{"xc9n2c08.png", "cannot decode PNG: "},
                                           CorruptCase{"xd0n2c08.png", "cannot decode PNG: "},
                                           CorruptCase{"xd3n2c08.png", "cannot decode PNG: "},
                                           CorruptCase{"xd9n2c08.png", "cannot decode PNG: "},
                                           CorruptCase{"xdtn0g01.png", "cannot decode PNG: "},
                                           CorruptCase{"xcsn0g01.png", "cannot decode PNG: IDAT: CRC error"}),
                         [](const auto& pInfo) { return fs::path(pInfo.param.File).stem().string(); });

TEST(PngDecode, EightBitAlphaIsTakenAsStored) {
    // basn6a08: alpha rises left to right, x * 255 / 31, the same on every row.
    const RgbaImage image = DecodeFile(Corpus("pngsuite/basn6a08.png"));
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            // Integer division rounds down, so x = 16 expects 4080 / 31 = 131 and x = 31 expects
            // 255.
            ASSERT_EQ(AlphaAt(image, x, y), x * 255 / 31) << "at " << x << "," << y;
        }
    }
}

TEST(PngDecode, PaletteTrnsGivesPartialAlphas) {
    // tm3n3p02: four 16x16 quadrants with palette alphas 0, 85, 170, 255.
    const RgbaImage image = DecodeFile(Corpus("pngsuite/tm3n3p02.png"));
    EXPECT_EQ(AlphaAt(image, 0, 0), 0);
    EXPECT_EQ(AlphaAt(image, 31, 0), 85);
    EXPECT_EQ(AlphaAt(image, 0, 31), 170);
    EXPECT_EQ(AlphaAt(image, 31, 31), 255);
    // 256 pixels is exactly one 16x16 quadrant, so no pixel outside the 85 quadrant takes that
    // alpha.
    EXPECT_EQ(CountAlpha(image, 85), 256u);
}

TEST(PngDecode, TrnsColourBecomesTransparentInEveryColourType) {
    // The same picture as grey, RGB and 16-bit with one tRNS colour, and as palettes:
    // each gives the same mask of alpha 0 around an opaque centre.
    const RgbaImage reference = DecodeFile(Corpus("pngsuite/tbrn2c08.png"));
    EXPECT_EQ(AlphaAt(reference, 0, 0), 0);
    EXPECT_EQ(AlphaAt(reference, 16, 16), 255);
    // 1024 is all 32x32 pixels, so every pixel is either fully clear or fully opaque, with no
    // partial values.
    EXPECT_EQ(CountAlpha(reference, 0) + CountAlpha(reference, 255), 1024u);
    for (const char* file : {"tbbn2c16.png", "tbgn2c16.png", "tbwn0g16.png"}) {
        EXPECT_EQ(AlphaPlane(DecodeFile(Corpus(std::string("pngsuite/") + file))), AlphaPlane(reference)) << file;
    }
    const RgbaImage palette = DecodeFile(Corpus("pngsuite/tbbn3p08.png"));
    for (const char* file : {"tbgn3p08.png", "tbwn3p08.png", "tbyn3p08.png", "tp1n3p08.png"}) {
        EXPECT_EQ(AlphaPlane(DecodeFile(Corpus(std::string("pngsuite/") + file))), AlphaPlane(palette)) << file;
    }
    const RgbaImage grey4 = DecodeFile(Corpus("pngsuite/tbbn0g04.png"));
    EXPECT_EQ(AlphaAt(grey4, 0, 0), 0);
    EXPECT_EQ(AlphaAt(grey4, 16, 16), 255);
    for (const char* file : {"tp0n0g08.png", "tp0n2c08.png", "tp0n3p08.png"}) {  // no tRNS: opaque
        EXPECT_EQ(CountAlpha(DecodeFile(Corpus(std::string("pngsuite/") + file)), 255), 1024u) << file;
    }
}

// The file's 16-bit alpha, read through libpng's linear output, which keeps alpha exact.
std::vector<std::uint16_t> SixteenBitAlpha(const fs::path& pFile) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_file(&image, pFile.c_str()), 0);
    image.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
    // PNG_IMAGE_SIZE counts bytes, and linear output holds two bytes per component, so halving it
    // gives the number of 16-bit values, four to a pixel.
    std::vector<std::uint16_t> rgba(PNG_IMAGE_SIZE(image) / 2);
    EXPECT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0);
    std::vector<std::uint16_t> alpha;
    // Alpha is the fourth component of each RGBA group, so it sits at indices 3, 7, 11 and so on.
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        alpha.push_back(rgba[i]);
    }
    return alpha;
}

TEST(PngDecode, SixteenBitAlphaIsRoundedToEightBits) {
    // Interlaced files included: libpng's simplified reader scrambles those.
    for (const char* file : {"basn4a16.png", "basi4a16.png", "basn6a16.png", "basi6a16.png", "bgai4a16.png",
                             "bgan6a16.png", "bggn4a16.png", "bgyn6a16.png"}) {
        const fs::path path = Corpus(std::string("pngsuite/") + file);
        const std::vector<std::uint16_t> wide = SixteenBitAlpha(path);
        const Bytes plane = AlphaPlane(DecodeFile(path));
        ASSERT_EQ(plane.size(), wide.size()) << file;
        for (std::size_t i = 0; i < plane.size(); ++i) {
            // The expected byte is the 16-bit value rounded to nearest: 65535 gives 255, and 32896
            // gives (8388480 + 32767) / 65535 = 128.
            ASSERT_EQ(plane[i], (wide[i] * 255u + 32767u) / 65535u) << file << " pixel " << i;
        }
    }
}

TEST(PngDecode, InterlacedFilesDecodeLikeTheirPlainTwins) {
    // basi0g01 / basn0g01, s05i3p02 / s05n3p02 and so on: the same pixels, Adam7 or not.
    for (const std::string& name : ValidPngs()) {
        std::string twin = name;
        // The fourth character of a PngSuite name marks interlacing, so basi0g01 becomes basn0g01.
        twin[3] = 'n';
        // Non-interlaced names and interlaced files that have no plain twin in the corpus are
        // skipped.
        if (name[3] != 'i' || !fs::exists(fs::path(VELDRIN_CORPUS_DIR) / "pngsuite" / twin)) {
            continue;
        }
        EXPECT_EQ(DecodeFile(Corpus("pngsuite/" + name)).Pixels, DecodeFile(Corpus("pngsuite/" + twin)).Pixels)
            << name << " vs " << twin;
    }
}

TEST(PngDecode, UntaggedColourIsLeftExact) {
    // No gAMA chunk: the colour comes out as stored, beside the alpha of each pixel.
    const RgbaImage image = DecodeFile(Fixture("alpha_2x2.png"));
    ASSERT_EQ(image.Width, 2u);
    ASSERT_EQ(image.Height, 2u);
    // Each pixel has the same colour bytes while alpha runs 00, 40, 80, FF, so colour is neither
    // premultiplied nor changed by gamma.
    EXPECT_EQ(image.Pixels, Hex("C8643200 C8643240 C8643280 C86432FF"));
}

TEST(PngDecode, TruncatedDataIsRefused) {
    const Bytes whole = ReadFileBytes(Corpus("pngsuite/basi6a16.png"));
    // Cuts start just after the 8-byte signature and stop before the final 12 bytes; stepping by
    // 97 spreads them across chunk headers, data and CRCs. The empty fragment requires only that
    // decoding fails.
    for (std::size_t cut = 8; cut < whole.size() - 12; cut += 97) {
        EXPECT_TRUE(Refused(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), "cut.png", ""))
            << "cut at " << cut;
    }
    const Bytes half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    EXPECT_EQ(DecodeError(half, "cut.png"), "cut.png: truncated PNG data");
    // Only the IEND chunk missing: every pixel is there, so it decodes.
    const Bytes noEnd(whole.begin(), whole.end() - 12);
    EXPECT_EQ(DecodeError(noEnd, "noend.png"), "");
}

}  // namespace
}  // namespace veldrin
