#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/error.h"
#include "imaging/imaging.h"
#include "packer/packer.h"
#include "test_files.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Inputs the fuzz targets turned up (tests/fixtures/fuzz/, described in its
// README). Each goes through everything the import does: it must either pass
// or be refused with an Error that names the file and says what is wrong.
struct FuzzCase {
    const char* File;
    const char* Refusal;  // a fragment of the message, or nullptr: accepted
};

const FuzzCase kCases[] = {
    // A clean header, a warning, then a fatal error that TurboJPEG still
    // reports as a warning: these were accepted, half decoded.
    {"jpeg_fatal_after_warning.jpg", "cannot decode JPEG: Bogus marker length"},
    {"jpeg_bad_marker_after_warning.jpg", "cannot decode JPEG: Unsupported marker type 0x4d"},
    // Stray bytes in the header only warn; the missing table is what refuses it.
    {"jpeg_header_warning_no_table.jpg", "cannot decode JPEG: Quantization table 0x00 was not defined"},
    // giflib sets no error code when the data ends after an image descriptor.
    {"gif_ends_after_descriptor.gif", "truncated GIF data"},
    // Taller than a JPEG can be: refused from the header, before decoding.
    {"gif_taller_than_jpeg.gif", "2x65535 px is larger than Veldrin accepts"},
    // An embedded profile whose colour space is no value Little CMS names.
    {"jpeg_profile_unknown_colour_space.jpg", nullptr},
};

void PrintTo(const FuzzCase& pCase, std::ostream* pOut) { *pOut << pCase.File; }

fs::path FuzzInput(const char* pFile) { return fs::path(VELDRIN_FIXTURE_DIR) / "fuzz" / pFile; }

// The error text of the import's steps on pFile, or "" when all passed.
std::string ImportError(const fs::path& pFile) {
    try {
        RgbaImage image = DecodeImage(ReadFileBytes(pFile), pFile.string());
        const Bytes alpha = AlphaPlane(image);
        if (alpha.size() != std::size_t{image.Width} * image.Height) {
            return "alpha plane of the wrong size";
        }
        PremultiplyAlpha(image);
        EncodeJpeg(image, 80, pFile.string());
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

class FuzzRegression : public ::testing::TestWithParam<FuzzCase> {};

TEST_P(FuzzRegression, PassesOrIsRefusedNamingTheFile) {
    const fs::path file = FuzzInput(GetParam().File);
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string message = ImportError(file);
    if (GetParam().Refusal == nullptr) {
        EXPECT_EQ(message, "");
        return;
    }
    EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().Refusal), std::string::npos) << message;
}

TEST_P(FuzzRegression, RefusedImportLeavesThePackerAsItWas) {
    MemorySink sink;
    Packer packer(true, 80, sink);
    const Bytes before = sink.Contents();
    try {
        packer.AddImageWithAlpha(FuzzInput(GetParam().File), u"fuzz");
        EXPECT_EQ(GetParam().Refusal, nullptr) << "accepted";
        EXPECT_EQ(packer.Count(), 4);
    } catch (const Error&) {
        EXPECT_NE(GetParam().Refusal, nullptr) << "refused";
        EXPECT_EQ(packer.Count(), 1);
        EXPECT_EQ(packer.Depth(), 1);
        EXPECT_EQ(sink.Contents(), before);
        packer.FinishStream();
        MemorySink empty;
        Packer(true, 80, empty).FinishStream();
        EXPECT_EQ(sink.Contents(), empty.Contents()) << "the running compression took nothing of it";
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegression, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FuzzCase>& pInfo) {
                             std::string name = pInfo.param.File;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
                             return name;
                         });

// Camera files often carry stray bytes between header segments. TurboJPEG
// only warns about them there, and the image that follows is whole.
TEST(FuzzRegressionJpeg, StrayBytesBetweenHeaderSegmentsAreAccepted) {
    RgbaImage grey;
    grey.Width = 16;
    grey.Height = 8;
    grey.Pixels.assign(16 * 8 * 4, 128);
    for (std::size_t i = 3; i < grey.Pixels.size(); i += 4) {
        grey.Pixels[i] = 255;
    }
    Bytes jpeg = EncodeJpeg(grey, 90, "grey");
    const Bytes dqt = {0xFF, 0xDB};
    const auto at = std::search(jpeg.begin() + 2, jpeg.end(), dqt.begin(), dqt.end());
    ASSERT_NE(at, jpeg.end());
    jpeg.insert(at, {0x00, 0x11, 0x22});

    const RgbaImage decoded = DecodeImage(jpeg, "stray.jpg");
    ASSERT_EQ(decoded.Width, 16u);
    ASSERT_EQ(decoded.Height, 8u);
    for (std::size_t i = 0; i < decoded.Pixels.size(); ++i) {
        const int expected = i % 4 == 3 ? 255 : 128;
        ASSERT_LE(std::abs(decoded.Pixels[i] - expected), 2) << "byte " << i;
    }
}

// TurboJPEG keeps only its first warning's text: a file with stray header
// bytes that is also cut short inside its scan must still read as truncated.
TEST(FuzzRegressionJpeg, CutShortAfterAnEarlierWarningIsRefused) {
    Bytes jpeg = ReadFileBytes(test::Corpus("jpeg/hopper.jpg"));
    const Bytes dqt = {0xFF, 0xDB};
    const auto at = std::search(jpeg.begin() + 2, jpeg.end(), dqt.begin(), dqt.end());
    ASSERT_NE(at, jpeg.end());
    jpeg.insert(at, {0x00, 0x11, 0x22});
    EXPECT_NO_THROW(DecodeImage(jpeg, "stray.jpg")) << "whole, it is accepted";
    for (const std::size_t percent : {30u, 70u, 99u}) {
        const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * percent / 100));
        try {
            DecodeImage(cut, "cut.jpg");
            ADD_FAILURE() << "accepted with " << percent << " % of the data";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("cut.jpg: truncated JPEG data", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace veldrin
