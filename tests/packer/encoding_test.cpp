#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/imaging.h"
#include "packer/bitmap_readback.h"
#include "packer/packer.h"
#include "packer/pipeline.h"
#include "png_writer.h"
#include "swf_tags.h"
#include "temp_dir.h"
#include "test_files.h"
#include "zlib_test_util.h"

namespace veldrin {
namespace {

using test::Corpus;

EncodingOptions Options(Encoding pMode, bool pKeepJpeg = false, std::int32_t pQuality = 80) {
    EncodingOptions options;
    options.Mode = pMode;
    options.KeepJpeg = pKeepJpeg;
    options.JpegQuality = pQuality;
    return options;
}

// Every PngSuite image libpng accepts and every GIF that decodes.
std::vector<std::filesystem::path> ExactCorpus() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"pngsuite", "gif"}) {
        for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder))) {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            if ((extension == ".png" && name[0] != 'x') ||
                (extension == ".gif" && name != "zero_width.gif" && name != "decompression_bomb.gif")) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

RgbaImage Decoded(const std::filesystem::path& pFile) { return DecodeImage(ReadFileBytes(pFile), pFile.string()); }

// Lossless and PNG bitmaps show every pixel exactly as premultiplying the
// file's decoded pixels gives it.
TEST(ExactEncodings, CorpusRoundTripsToThePremultipliedPixels) {
    const std::vector<std::filesystem::path> files = ExactCorpus();
    ASSERT_GT(files.size(), 150u);
    for (const auto& file : files) {
        RgbaImage expected = Decoded(file);
        PremultiplyAlpha(expected);
        for (const Encoding mode : {Encoding::Lossless, Encoding::Png}) {
            const EncodedBitmap bitmap = EncodeBitmap(file, Options(mode));
            EXPECT_EQ(bitmap.Tag, mode == Encoding::Lossless ? TagCode::DefineBitsLossless2 : TagCode::DefineBitsJPEG2);
            const RgbaImage shown = DecodeEncodedBitmap(bitmap, file.string());
            EXPECT_EQ(shown.Width, expected.Width);
            EXPECT_EQ(shown.Height, expected.Height);
            EXPECT_TRUE(shown.Pixels == expected.Pixels) << file.filename() << (mode == Encoding::Png ? " png" : "");
        }
    }
}

// What a player shows over a white page: premultiplied colour plus white
// times what alpha leaves, against the file's own colour blended over white.
TEST(ExactEncodings, LosslessOverWhiteMatchesTheSourceOverWhiteWithinOne) {
    for (const auto& file : ExactCorpus()) {
        const RgbaImage source = Decoded(file);
        const EncodedBitmap bitmap = EncodeBitmap(file, Options(Encoding::Lossless));
        const RgbaImage shown = DecodeEncodedBitmap(bitmap, file.string());
        ASSERT_EQ(shown.Pixels.size(), source.Pixels.size());
        double worst = 0;
        for (std::size_t i = 0; i < source.Pixels.size(); i += 4) {
            const double alpha = source.Pixels[i + 3] / 255.0;
            for (std::size_t c = 0; c < 3; ++c) {
                const double wanted = source.Pixels[i + c] * alpha + 255.0 * (1 - alpha);
                const double got = shown.Pixels[i + c] + 255.0 * (1 - shown.Pixels[i + 3] / 255.0);
                worst = std::max(worst, std::abs(std::round(got) - std::round(wanted)));
            }
        }
        EXPECT_LE(worst, 1.0) << file.filename();
    }
}

// A small image of up to 256 colours goes colour-mapped when that is smaller.
TEST(ExactEncodings, FewColoursGoColourMapped) {
    const EncodedBitmap bitmap = EncodeBitmap(Corpus("pngsuite/basn3p02.png"), Options(Encoding::Lossless));
    EXPECT_EQ(bitmap.Body.at(0), 3);  // colour-mapped
    const EncodedBitmap photo = EncodeBitmap(Corpus("jpeg/hopper.jpg"), Options(Encoding::Lossless));
    EXPECT_EQ(photo.Body.at(0), 5);  // ARGB
}

// A plain PNG goes in with its own bytes, its ancillary chunks dropped.
TEST(ExactEncodings, PlainPngKeepsItsOwnBytes) {
    const Bytes file = ReadFileBytes(Corpus("pngsuite/f02n2c08.png"));
    const EncodedBitmap bitmap = EncodeBitmap(Corpus("pngsuite/f02n2c08.png"), Options(Encoding::Png));
    EXPECT_EQ(bitmap.Body, file);
}

class AutoEncoding : public ::testing::Test {
protected:
    test::TempDir m_dir;
};

// Sixteen flat colours in blocks, with a transparent corner.
TEST_F(AutoEncoding, FlatIconGoesLosslessAndPhotoGoesJpeg) {
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const unsigned colour = (x / 16) + 4 * (y / 16);
            const bool corner = x < 8 && y < 8;
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(colour * 17), static_cast<std::uint8_t>(255 - colour * 9),
                         static_cast<std::uint8_t>(colour * 40), static_cast<std::uint8_t>(corner ? 0 : 255)});
        }
    }
    const std::filesystem::path icon = m_dir.Path() / "icon.png";
    test::WriteFile(icon, test::MakePng(64, 64, rgba));
    const EncodedBitmap flat = EncodeBitmap(icon, Options(Encoding::Auto));
    EXPECT_NE(flat.Tag, TagCode::DefineBitsJPEG3);
    const EncodedBitmap photo = EncodeBitmap(Corpus("jpeg/hopper.jpg"), Options(Encoding::Auto));
    EXPECT_EQ(photo.Tag, TagCode::DefineBitsJPEG3);
    EXPECT_EQ(photo.Body, EncodeBitmap(Corpus("jpeg/hopper.jpg"), Options(Encoding::Jpeg)).Body);
}

// The default is today's JPEG with alpha, whatever else the options hold.
TEST(EncodingOptions, DefaultIsJpegWithAlphaAndEqualOptionsAreEqual) {
    EXPECT_EQ(EncodingOptions{}, Options(Encoding::Jpeg));
    EXPECT_NE(Options(Encoding::Jpeg), Options(Encoding::Png));
    EXPECT_NE(Options(Encoding::Jpeg), Options(Encoding::Jpeg, true));
    EXPECT_EQ(EncodeBitmap(Corpus("pngsuite/basn6a08.png"), EncodingOptions{}).Tag, TagCode::DefineBitsJPEG3);
}

std::vector<std::uint8_t> EntropyCoded(const std::vector<std::uint8_t>& pJpeg) {
    std::size_t at = 2;
    while (at + 4 <= pJpeg.size() && pJpeg[at + 1] != 0xDA) {
        at += 2 + (std::size_t{pJpeg[at + 2]} << 8 | pJpeg[at + 3]);
    }
    return std::vector<std::uint8_t>(pJpeg.begin() + static_cast<long>(std::min(at, pJpeg.size())), pJpeg.end());
}

// A baseline file keeps its coded data; the alpha plane is all opaque.
TEST(KeepJpeg, BaselineFileKeepsItsEntropyCodedData) {
    for (const Encoding mode : {Encoding::Jpeg, Encoding::Lossless, Encoding::Auto}) {
        const std::filesystem::path file = Corpus("jpeg/hopper.jpg");
        const EncodedBitmap bitmap = EncodeBitmap(file, Options(mode, true));
        ASSERT_EQ(bitmap.Tag, TagCode::DefineBitsJPEG3);
        EXPECT_TRUE(bitmap.Warning.empty());
        const std::uint32_t offset = test::Le(bitmap.Body, 0, 4);  // AlphaDataOffset
        const std::vector<std::uint8_t> jpeg(bitmap.Body.begin() + 4, bitmap.Body.begin() + 4 + offset);
        EXPECT_EQ(EntropyCoded(jpeg), EntropyCoded(ReadFileBytes(file)));
        const std::vector<std::uint8_t> alpha = test::Inflate(bitmap.Body, 4 + offset);
        EXPECT_EQ(alpha, std::vector<std::uint8_t>(128 * 128, 0xFF));
    }
}

// Any other JPEG is encoded by the options, and the bitmap says why.
TEST(KeepJpeg, OtherJpegsAreEncodedWithAWarning) {
    const std::filesystem::path file = Corpus("jpeg/pil_sample_cmyk.jpg");
    const EncodedBitmap kept = EncodeBitmap(file, Options(Encoding::Jpeg, true));
    const EncodedBitmap encoded = EncodeBitmap(file, Options(Encoding::Jpeg));
    EXPECT_EQ(kept.Body, encoded.Body);
    EXPECT_EQ(kept.Warning, file.string() + ": encoded afresh, not kept as it is (CMYK)");
    EXPECT_TRUE(encoded.Warning.empty());
    // PNG files are encoded as asked, without a word.
    EXPECT_TRUE(EncodeBitmap(Corpus("pngsuite/basn6a08.png"), Options(Encoding::Jpeg, true)).Warning.empty());
}

// An entry's own encoding wins over the packer's, on one thread and on several.
TEST(EntryOptions, AnEntrysOwnEncodingIsUsed) {
    for (const unsigned jobs : {1u, 3u}) {
        std::vector<ImageEntry> entries = {{Corpus("pngsuite/basn6a08.png"), u"a"},
                                           {Corpus("gif/transparent.gif"), u"b", Encoding::Png},
                                           {Corpus("jpeg/hopper.jpg"), u"c", Encoding::Lossless}};
        MemorySink sink;
        Packer packer(false, Options(Encoding::Jpeg), sink);
        ASSERT_TRUE(AddImages(packer, entries, jobs, [](std::size_t) { return true; }));
        ASSERT_EQ(packer.Symbols().size(), 3u);
        EXPECT_EQ(packer.Symbols()[0].BitmapTag, TagCode::DefineBitsJPEG3) << jobs;
        EXPECT_EQ(packer.Symbols()[1].BitmapTag, TagCode::DefineBitsJPEG2) << jobs;
        EXPECT_EQ(packer.Symbols()[2].BitmapTag, TagCode::DefineBitsLossless2) << jobs;
    }
}

// Only the encoding is the entry's own: keeping JPEG files stays the
// packer's choice, so a baseline file asked to be lossless is still kept.
TEST(EntryOptions, AnEntrysOwnEncodingKeepsThePackersKeepJpeg) {
    for (const unsigned jobs : {1u, 3u}) {
        std::vector<ImageEntry> entries = {{Corpus("jpeg/hopper.jpg"), u"a", Encoding::Lossless},
                                           {Corpus("pngsuite/basn6a08.png"), u"b", Encoding::Lossless}};
        MemorySink sink;
        Packer packer(false, Options(Encoding::Jpeg, true), sink);
        ASSERT_TRUE(AddImages(packer, entries, jobs, [](std::size_t) { return true; }));
        ASSERT_EQ(packer.Symbols().size(), 2u);
        EXPECT_EQ(packer.Symbols()[0].BitmapTag, TagCode::DefineBitsJPEG3) << jobs;
        EXPECT_EQ(packer.Symbols()[1].BitmapTag, TagCode::DefineBitsLossless2) << jobs;
    }
}

}  // namespace
}  // namespace veldrin
