/*
 * Checks that ReadImageHeader finds an image's format, width and height, or refuses it, without
 * decoding its pixels. Every corpus or fixture file the decoder takes must pass the header read,
 * with the same size and with the format SniffFormat finds in its bytes. A table of small byte
 * files, each written to a temporary file in turn, pins which header faults are refused and with
 * what words. It also checks the sizes read from each format, the message for a missing file, and
 * the library versions ImagingLibraryVersions reports.
 */
#include <gif_lib.h>
#include <jconfig.h>
#include <png.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "imaging_helpers.h"
#include "png_writer.h"
#include "temp_dir.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace veldrin::test;

// The Error text of reading pFile's header, or "" if it was read.
std::string HeaderError(const fs::path& pFile) {
    try {
        ReadImageHeader(pFile);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

std::vector<fs::path> CorpusAndFixtures() {
    std::vector<fs::path> files;
    for (const char* folder : {"pngsuite", "gif", "jpeg"}) {
        for (const auto& entry : fs::directory_iterator(Corpus(folder))) {
            const std::string extension = entry.path().extension().string();
            // Only these three extensions are read, so other files in the corpus folders are not
            // checked.
            if (extension == ".png" || extension == ".gif" || extension == ".jpg") {
                files.push_back(entry.path());
            }
        }
    }
    for (const char* fixture : {"alpha_2x2.png", "png_named_as.gif", "transparent_1x1.png", "clipped_frame.gif"}) {
        files.push_back(Fixture(fixture));
    }
    return files;
}

// The header must never refuse what the decoder takes, and must say the
// size the decoder finds.
TEST(ReadImageHeader, AgreesWithTheDecoderOnEveryFileItDecodes) {
    int decoded = 0;
    for (const fs::path& file : CorpusAndFixtures()) {
        RgbaImage image;
        try {
            image = DecodeFile(file);
        } catch (const Error&) {
            // Files the decoder refuses are skipped: only what it takes must pass the header read.
            continue;
        }
        ++decoded;
        const std::string refused = HeaderError(file);
        ASSERT_EQ(refused, "") << file;
        const ImageHeader header = ReadImageHeader(file);
        EXPECT_EQ(header.Width, image.Width) << file;
        EXPECT_EQ(header.Height, image.Height) << file;
        // The format is compared with what SniffFormat finds in the bytes, not with the file's
        // extension.
        EXPECT_EQ(header.Format, SniffFormat(ReadFileBytes(file))) << file;
    }
    // Keeps the test from passing when few or no files were found or decoded.
    EXPECT_GT(decoded, 150);
}

// pFirst is taken by value, so the caller's bytes are not changed by the append.
Bytes Concat(Bytes pFirst, const Bytes& pSecond) {
    pFirst.insert(pFirst.end(), pSecond.begin(), pSecond.end());
    return pFirst;
}

struct HeaderCase {
    const char* Name;
    Bytes Data;
    const char* Fragment;  // "" when the header is read
};

class ReadImageHeaderTable : public testing::TestWithParam<HeaderCase> {};

TEST_P(ReadImageHeaderTable, RefusesWhatADecodeWouldRefuseAtItsHeader) {
    TempDir dir;
    const fs::path file = dir / "image";
    WriteFile(file, GetParam().Data);
    const std::string message = HeaderError(file);
    // An empty Fragment means the header must be read without an error.
    if (*GetParam().Fragment == '\0') {
        EXPECT_EQ(message, "");
        return;
    }
    // The refusal must start with the path and ": ", and hold the fragment somewhere after.
    EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().Fragment), std::string::npos) << message;
}

const Bytes kPngSignature = Hex("89 50 4E 47 0D 0A 1A 0A");
const Bytes kSoi = Hex("FF D8");
// SOF0 of an 8-bit, 3 x 2, one-component frame.
const Bytes kSof3x2 = Hex("FF C0 00 0B 08 00 02 00 03 01 01 11 00");

// Each row's Name becomes its test name. In JpegFrameAfterSegmentsAndFill the frame bytes are
// appended without their first byte, directly after the run of fill bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadImageHeaderTable,
    testing::Values(
        HeaderCase{"Empty", {}, "not a PNG, JPEG or GIF image"},
        HeaderCase{"Text", Hex("68 65 6C 6C 6F 0A"), "not a PNG, JPEG or GIF image"},
        HeaderCase{"PngSignatureOnly", kPngSignature, "truncated PNG data"},
        HeaderCase{"PngWithoutIhdrFirst", Concat(kPngSignature, Hex("00 00 00 0D 49 44 41 54 00 00 00 01 00 00 00 01")),
                   "(IHDR) does not come first"},
        HeaderCase{"PngOfNoPixels", MakePng(0, 0, {}), "it has no pixels"},
        HeaderCase{"PngTooLarge", Concat(kPngSignature, Hex("00 00 00 0D 49 48 44 52 00 01 86 A0 00 01 86 A0")),
                   "100000x100000 px is larger than Veldrin accepts"},
        HeaderCase{"PngWhoseDataIsCutAfterTheHeader",
                   Concat(kPngSignature, Hex("00 00 00 0D 49 48 44 52 00 00 00 05 00 00 00 07")), ""},
        HeaderCase{"GifCutInItsScreen", Hex("47 49 46 38 39 61 01"), "truncated GIF data"},
        HeaderCase{"GifOfNoPixels", Hex("47 49 46 38 39 61 00 00 05 00 00 00 00"), "it has no pixels"},
        HeaderCase{"GifScreen", Hex("47 49 46 38 37 61 10 00 20 00"), ""},
        HeaderCase{"JpegMarkerOnly", Hex("FF D8 FF"), "truncated JPEG data"},
        HeaderCase{"JpegSegmentPastTheEnd", Hex("FF D8 FF E0 00 10 4A 46"), "truncated JPEG data"},
        HeaderCase{"JpegScanBeforeFrame", Hex("FF D8 FF DA 00 08 01 01 00 00 3F 00"), "no frame header"},
        HeaderCase{"JpegEndBeforeFrame", Hex("FF D8 FF D9"), "no frame header"},
        HeaderCase{"JpegSegmentOfOneByte", Hex("FF D8 FF E1 00 01 00 00"), "a segment of 1 bytes"},
        HeaderCase{"JpegGarbageBetweenSegments", Hex("FF D8 FF E0 00 02 12 34"), "no marker where a segment"},
        HeaderCase{"JpegFrameAfterSegmentsAndFill",
                   Concat(kSoi, Concat(Hex("FF E0 00 04 00 00 FF FF FF"), Bytes(kSof3x2.begin() + 1, kSof3x2.end()))),
                   ""},
        HeaderCase{"JpegFrameTooWide", Hex("FF D8 FF C2 00 0B 08 00 02 FF FF 01 01 11 00"), "65535x2 px is larger"},
        HeaderCase{"JpegFrameOfNoLines", Hex("FF D8 FF C0 00 0B 08 00 00 00 03 01 01 11 00"), "it has no pixels"}),
    [](const testing::TestParamInfo<HeaderCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(ReadImageHeader, SizesFromEachFormat) {
    TempDir dir;
    WriteFile(dir / "a", Concat(kSoi, kSof3x2));
    const ImageHeader jpeg = ReadImageHeader(dir / "a");
    EXPECT_EQ(jpeg.Format, ImageFormat::Jpeg);
    EXPECT_EQ(jpeg.Width, 3u);
    EXPECT_EQ(jpeg.Height, 2u);
    WriteFile(dir / "b", Hex("47 49 46 38 37 61 10 00 20 00"));
    const ImageHeader gif = ReadImageHeader(dir / "b");
    EXPECT_EQ(gif.Format, ImageFormat::Gif);
    EXPECT_EQ(gif.Width, 16u);
    EXPECT_EQ(gif.Height, 32u);
    const ImageHeader png = ReadImageHeader(Fixture("alpha_2x2.png"));
    EXPECT_EQ(png.Format, ImageFormat::Png);
    EXPECT_EQ(png.Width, 2u);
    // A file cut inside its pixels passes: only decoding finds that.
    EXPECT_EQ(HeaderError(Corpus("jpeg/truncated_jpeg.jpg")), "");
}

TEST(ReadImageHeader, MissingFileNamesItself) {
    // The test relies on no file of that name existing in the fixture folder.
    const fs::path missing = fs::path(VELDRIN_FIXTURE_DIR) / "no_such_file.png";
    const std::string message = HeaderError(missing);
    // Starts-with check: the path, then ": cannot read: ", then whatever reason follows.
    EXPECT_EQ(message.rfind(missing.string() + ": cannot read: ", 0), 0u) << message;
}

// Two steps of macro expansion: the outer one expands LIBJPEG_TURBO_VERSION to its value before
// the inner # turns that value into text, while a single # would give the macro's own name.
#define VELDRIN_TEXT(x) #x
#define VELDRIN_STRING(x) VELDRIN_TEXT(x)

// What the libraries and their headers say themselves, not re-derived.
TEST(ImagingLibraryVersions, LibpngAndLittleCmsAsTheyRunTurboJpegAndGiflibAsBuilt) {
    const auto versions = ImagingLibraryVersions();
    // Exactly four entries in a fixed order; BuiltAgainst is true where the version comes from
    // header macros at build time and false where it is asked of the running library.
    ASSERT_EQ(versions.size(), 4u);
    EXPECT_EQ(versions[0].Name, "libpng");
    EXPECT_EQ(versions[0].Version, png_get_libpng_ver(nullptr));
    EXPECT_FALSE(versions[0].BuiltAgainst);
    EXPECT_EQ(versions[1].Name, "TurboJPEG");
    EXPECT_EQ(versions[1].Version, VELDRIN_STRING(LIBJPEG_TURBO_VERSION));
    EXPECT_TRUE(versions[1].BuiltAgainst);
    EXPECT_EQ(versions[2].Name, "giflib");
    EXPECT_EQ(versions[2].Version,
              std::to_string(GIFLIB_MAJOR) + "." + std::to_string(GIFLIB_MINOR) + "." + std::to_string(GIFLIB_RELEASE));
    EXPECT_TRUE(versions[2].BuiltAgainst);
    EXPECT_EQ(versions[3].Name, "Little CMS");
    // For Little CMS only the shape 2.<digits> is checked.
    EXPECT_TRUE(std::regex_match(versions[3].Version, std::regex(R"(2\.\d+)"))) << versions[3].Version;
    EXPECT_FALSE(versions[3].BuiltAgainst);
}

}  // namespace
}  // namespace veldrin
