/*
 * Checks JPEG decoding and encoding. Corpus files must decode to opaque RGBA of known sizes; grey
 * is expanded to RGB, Adobe CMYK comes out close to its RGB twin, and cut data is refused. Encoded
 * output is checked independently of the code under test: TurboJPEG decodes it directly to report
 * size and subsampling, and FrameMarker finds the frame type. Encoding must be baseline, pick
 * 4:2:0 or 4:4:4 from the quality unless ChromaSampling overrides it, clamp quality, ignore alpha
 * and reject empty or short pixel buffers.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "imaging_helpers.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace veldrin::test;

// ---------------------------------------------------------------- JPEG

struct JpegCase {
    // File name under the corpus's jpeg directory.
    const char* File;
    std::uint32_t Width;
    std::uint32_t Height;
};

class JpegCorpus : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegCorpus, DecodesOpaque) {
    const RgbaImage image = DecodeFile(Corpus(std::string("jpeg/") + GetParam().File));
    EXPECT_EQ(image.Width, GetParam().Width);
    EXPECT_EQ(image.Height, GetParam().Height);
    // Widened to size_t before multiplying; four bytes per pixel.
    ASSERT_EQ(image.Pixels.size(), std::size_t{GetParam().Width} * GetParam().Height * 4);
    // Every pixel, not just most, must have alpha 255.
    EXPECT_EQ(CountAlpha(image, 255), std::size_t{GetParam().Width} * GetParam().Height);
}

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegCorpus,
                         ::testing::Values(JpegCase{"hopper.jpg", 128, 128}, JpegCase{"app13-multiple.jpg", 256, 160},
                                           JpegCase{"hopper_16bit_qtables.jpg", 128, 128},
                                           JpegCase{"hopper_gray.jpg", 128, 128},
                                           JpegCase{"pil_sample_cmyk.jpg", 100, 100},
                                           JpegCase{"pil_sample_rgb.jpg", 100, 100}),
                         [](const auto& pInfo) {
                             // gtest parameter names allow only letters, digits and underscores,
                             // so the stem is used and '-' becomes '_' (app13-multiple becomes
                             // app13_multiple).
                             std::string name = fs::path(pInfo.param.File).stem().string();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(JpegDecode, GreyscaleIsExpandedToRgb) {
    const RgbaImage image = DecodeFile(Corpus("jpeg/hopper_gray.jpg"));
    // Steps one RGBA pixel at a time and requires R, G and B to be equal.
    for (std::size_t i = 0; i < image.Pixels.size(); i += 4) {
        ASSERT_TRUE(image.Pixels[i] == image.Pixels[i + 1] && image.Pixels[i] == image.Pixels[i + 2])
            << "pixel " << i / 4;
    }
}

TEST(JpegDecode, AdobeCmykLooksLikeItsRgbTwin) {
    // Inverted CMYK read the wrong way round would be off by about 200 per channel.
    const RgbaImage cmyk = DecodeFile(Corpus("jpeg/pil_sample_cmyk.jpg"));
    const RgbaImage rgb = DecodeFile(Corpus("jpeg/pil_sample_rgb.jpg"));
    ASSERT_EQ(cmyk.Pixels.size(), rgb.Pixels.size());
    // An average below 8 per byte allows for lossy coding differences between the two files.
    EXPECT_LT(MeanAbsDifference(cmyk.Pixels, rgb.Pixels), 8.0);
}

TEST(JpegDecode, TruncatedDataIsRefused) {
    EXPECT_TRUE(Refused(Corpus("jpeg/truncated_jpeg.jpg"), "truncated JPEG data"));
    for (const char* file : {"hopper.jpg", "app13-multiple.jpg"}) {
        const Bytes whole = ReadFileBytes(Corpus(std::string("jpeg/") + file));
        // Prefixes from 3 bytes upward every 509 bytes, all stopping before the final two bytes,
        // so none keeps the end of image.
        for (std::size_t cut = 3; cut < whole.size() - 2; cut += 509) {
            EXPECT_TRUE(Refused(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), "cut.jpg", ""))
                << file << " cut at " << cut;
        }
    }
}

// ---------------------------------------------------------------- JPEG encoding

struct DecodedJpeg {
    int Width = 0;
    int Height = 0;
    // Stays -1 if the header could not be read.
    int Subsampling = -1;
    Bytes Rgba;
};

// Decodes with TurboJPEG alone. If the header fails, zero sizes and an empty buffer are returned,
// so callers' size checks fail rather than read past the end.
DecodedJpeg DecodeWithTurboJpeg(const Bytes& pJpeg) {
    DecodedJpeg out;
    tjhandle handle = tjInitDecompress();
    int colourSpace = 0;
    const auto size = static_cast<unsigned long>(pJpeg.size());
    if (tjDecompressHeader3(handle, pJpeg.data(), size, &out.Width, &out.Height, &out.Subsampling, &colourSpace) == 0) {
        out.Rgba.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height) * 4);
        // A pitch of 0 tells TurboJPEG that rows are width times 4 bytes.
        EXPECT_EQ(tjDecompress2(handle, pJpeg.data(), size, out.Rgba.data(), out.Width, 0, out.Height, TJPF_RGBA, 0), 0)
            << tjGetErrorStr2(handle);
    }
    tjDestroy(handle);
    return out;
}

// The first start-of-frame marker: C0 is baseline, C2 progressive.
int FrameMarker(const Bytes& pJpeg) {
    // Walks segments from just after SOI, stopping where no FF starts a segment or fewer than 4
    // bytes remain.
    for (std::size_t at = 2; at + 4 <= pJpeg.size() && pJpeg[at] == 0xFF;) {
        const int marker = pJpeg[at + 1];
        // C4 (Huffman tables), C8 and CC (arithmetic conditioning) share the range but are not
        // frame headers.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return marker;
        }
        // The big-endian length covers itself but not the marker, hence the extra 2: a length of
        // 00 10 advances 18 bytes.
        at += 2 + (std::size_t{pJpeg[at + 2]} << 8 | pJpeg[at + 3]);
    }
    return -1;
}

TEST(EncodeJpeg, BaselineFourTwoZeroThatDecodesBack) {
    const RgbaImage source = DecodeFile(Corpus("jpeg/hopper.jpg"));
    const Bytes jpeg = EncodeJpeg(source, 80, "hopper.jpg");
    ASSERT_GE(jpeg.size(), 4u);
    // A JPEG must start with SOI and end with EOI.
    EXPECT_EQ(Bytes(jpeg.begin(), jpeg.begin() + 2), Hex("FF D8"));
    EXPECT_EQ(Bytes(jpeg.end() - 2, jpeg.end()), Hex("FF D9"));
    EXPECT_EQ(FrameMarker(jpeg), 0xC0);
    const DecodedJpeg back = DecodeWithTurboJpeg(jpeg);
    EXPECT_EQ(back.Width, 128);
    EXPECT_EQ(back.Height, 128);
    // Quality 80 is the default, so 4:2:0 is expected.
    EXPECT_EQ(back.Subsampling, TJSAMP_420);
    ASSERT_EQ(back.Rgba.size(), source.Pixels.size());
    // Re-encoding already lossy data should stay within 4 per byte on average.
    EXPECT_LT(MeanAbsDifference(back.Rgba, source.Pixels), 4.0);
}

// Halved chroma up to the default quality (its bytes unchanged), full above it.
TEST(EncodeJpeg, ChromaIsHalvedUpToTheDefaultAndFullAboveIt) {
    const RgbaImage source = DecodeFile(Corpus("jpeg/hopper.jpg"));
    // 80 and 81 bracket the switch point; 0 and 150 are outside the range and are clamped.
    const struct {
        std::int32_t Quality;
        int Subsampling;
    } cases[] = {{0, TJSAMP_420},  {50, TJSAMP_420},  {80, TJSAMP_420}, {81, TJSAMP_444},
                 {90, TJSAMP_444}, {100, TJSAMP_444}, {150, TJSAMP_444}};
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeWithTurboJpeg(EncodeJpeg(source, c.Quality, "c.jpg")).Subsampling, c.Subsampling) << c.Quality;
    }
    // The default quality with explicit Half must give identical bytes, so the plain overload adds
    // nothing of its own.
    EXPECT_EQ(EncodeJpeg(source, 80, "c.jpg"), EncodeJpeg(source, 80, ChromaSampling::Half, "c.jpg"));
    // An explicit sampling overrides what the quality would choose, in both directions.
    EXPECT_EQ(DecodeWithTurboJpeg(EncodeJpeg(source, 80, ChromaSampling::Full, "c.jpg")).Subsampling, TJSAMP_444);
    EXPECT_EQ(DecodeWithTurboJpeg(EncodeJpeg(source, 100, ChromaSampling::Half, "c.jpg")).Subsampling, TJSAMP_420);
}

TEST(EncodeJpeg, QualityIsClampedToOneToHundred) {
    const RgbaImage source = DecodeFile(Corpus("jpeg/hopper.jpg"));
    const Bytes lowest = EncodeJpeg(source, 1, "q.jpg");
    const Bytes highest = EncodeJpeg(source, 100, "q.jpg");
    // 0 and -5 both clamp to 1, and 150 to 100, so their bytes match the bounds exactly.
    EXPECT_EQ(EncodeJpeg(source, 0, "q.jpg"), lowest);
    EXPECT_EQ(EncodeJpeg(source, -5, "q.jpg"), lowest);
    EXPECT_EQ(EncodeJpeg(source, 150, "q.jpg"), highest);
    // Coarser tables must give a smaller file.
    EXPECT_LT(lowest.size(), highest.size());
    EXPECT_EQ(FrameMarker(lowest), 0xC0);  // baseline even where the tables are coarsest
}

TEST(EncodeJpeg, UsesColourOnlyAndOddSizes) {
    // Sides of 3 and 5 are not multiples of the 8 or 16 pixel blocks.
    RgbaImage image{3, 5, {}};
    for (std::uint8_t i = 0; i < 15; ++i) {
        // Fifteen pixels with red stepping by 17 (0 to 238) and fixed green, blue and alpha.
        image.Pixels.insert(image.Pixels.end(), {static_cast<std::uint8_t>(i * 17), 90, 200, 255});
    }
    const Bytes opaque = EncodeJpeg(image, 90, "odd.png");
    for (std::size_t i = 3; i < image.Pixels.size(); i += 4) {
        // Each alpha byte is set to its own index (3, 7, ... 59), so only alpha changes.
        image.Pixels[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(EncodeJpeg(image, 90, "odd.png"), opaque) << "alpha must not reach the JPEG";
    const DecodedJpeg back = DecodeWithTurboJpeg(opaque);
    EXPECT_EQ(back.Width, 3);
    EXPECT_EQ(back.Height, 5);
}

TEST(EncodeJpeg, EmptyOrInconsistentImageIsAnError) {
    EXPECT_THROW(EncodeJpeg(RgbaImage{}, 80, "none.png"), Error);
    // A 2x2 image needs 16 bytes; giving 4 must be an error, not a read past the buffer.
    EXPECT_THROW(EncodeJpeg(RgbaImage{2, 2, Bytes(4)}, 80, "short.png"), Error);
}

}  // namespace
}  // namespace veldrin
