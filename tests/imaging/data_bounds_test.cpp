// A file too short for the pixels its header declares is refused before its
// pixel buffer exists, and no file its decoder takes whole is refused: the
// best case of every coding (blank images) and the corpus pass.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "base/stop.h"
#include "blank_images.h"
#include "imaging/pixel_budget.h"
#include "imaging_helpers.h"
#include "png_writer.h"
#include "row_name.h"
#include "temp_dir.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace veldrin::test;

Bytes Cut(const Bytes& pData, std::size_t pPercent) {
    return Bytes(pData.begin(), pData.begin() + static_cast<std::ptrdiff_t>(pData.size() * pPercent / 100));
}

Bytes BlankPng(std::uint32_t pWidth, std::uint32_t pHeight, std::uint8_t pDepth, std::uint8_t pColourType) {
    const TempDir dir;
    WriteBlankPng(dir / "blank.png", pWidth, pHeight, pDepth, pColourType);
    return ReadFileBytes(dir / "blank.png");
}

// A GIF of one colour as giflib's own encoder writes it.
Bytes BlankGif(int pWidth, int pHeight) {
    const TempDir dir;
    const std::string path = (dir / "blank.gif").string();
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, pWidth, pHeight, 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, pWidth, pHeight, false, nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(pWidth), 0);
    for (int y = 0; y < pHeight; ++y) {
        EGifPutLine(gif, row.data(), pWidth);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return ReadFileBytes(dir / "blank.gif");
}

// Rows make their files when they run: each test runs in a process of its
// own, which should not make every row's files.
struct ShortFile {
    std::string Name;
    std::function<Bytes()> Data;
    std::string Message;  // after "<name>: "
};
void PrintTo(const ShortFile& pRow, std::ostream* pOut) { *pOut << pRow.Name; }

class TooShortForItsPixels : public ::testing::TestWithParam<ShortFile> {};

// The budget held whole by another thread and a stop already asked for: a
// decoder that got as far as its pixel buffer would end with Stopped.
TEST_P(TooShortForItsPixels, IsRefusedBeforeItsPixelsAreAllocated) {
    std::shared_ptr<const PixelClaim> held;
    std::thread([&] { held = PixelBudget::Shared().Claim(PixelBudget::Shared().Bytes()); }).join();
    std::stop_source stop;
    stop.request_stop();
    try {
        DecodeImage(GetParam().Data(), "short", stop.get_token());
        ADD_FAILURE() << "decoded";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), "short: " + GetParam().Message);
    } catch (const Stopped&) {
        ADD_FAILURE() << "reached the pixel buffer";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Decoders, TooShortForItsPixels,
    ::testing::Values(ShortFile{"PngOf16384Squared", [] { return PngClaiming(16384, 16384); },
                                "truncated PNG data: 111 bytes of pixel data cannot hold 16384x16384 px"},
                      ShortFile{"OneBitPngCutToAThird", [] { return Cut(BlankPng(4096, 4096, 1, 0), 33); },
                                "truncated PNG data: 649 bytes of pixel data cannot hold 4096x4096 px"},
                      ShortFile{"JpegOf16384Squared",
                                [] { return JpegClaiming(ReadFileBytes(Corpus("jpeg/hopper.jpg")), 16384, 16384); },
                                "truncated JPEG data: 6003 bytes of pixel data cannot hold 16384x16384 px"},
                      ShortFile{
                          "GreyJpegOf16384Squared",
                          [] { return JpegClaiming(ReadFileBytes(Corpus("jpeg/hopper_gray.jpg")), 16384, 16384); },
                          "truncated JPEG data: 5105 bytes of pixel data cannot hold 16384x16384 px"},
                      ShortFile{"BlankJpegCutToAThird", [] { return Cut(BlankJpeg(4096, 4096), 33); },
                                "truncated JPEG data: 21535 bytes of pixel data cannot hold 4096x4096 px"},
                      ShortFile{"BlankProgressiveJpegCutToAThird", [] { return Cut(BlankJpeg(4096, 4096, true), 33); },
                                "truncated JPEG data: 10736 bytes of pixel data cannot hold 4096x4096 px"},
                      ShortFile{"GifOf16384Squared",
                                [] { return GifClaiming(ReadFileBytes(Corpus("gif/hopper.gif")), 16384, 16384); },
                                "truncated GIF data: 14406 bytes of pixel data cannot hold 16384x16384 px"}),
    RowName());

struct WholeFile {
    std::string Name;
    std::function<Bytes()> Data;
    std::uint32_t Width;
    std::uint32_t Height;
};
void PrintTo(const WholeFile& pRow, std::ostream* pOut) { *pOut << pRow.Name; }

class BestCaseOfItsCoding : public ::testing::TestWithParam<WholeFile> {};

TEST_P(BestCaseOfItsCoding, Decodes) {
    const RgbaImage image = DecodeImage(GetParam().Data(), GetParam().Name);
    EXPECT_EQ(image.Width, GetParam().Width);
    EXPECT_EQ(image.Height, GetParam().Height);
}

INSTANTIATE_TEST_SUITE_P(
    Decoders, BestCaseOfItsCoding,
    ::testing::Values(WholeFile{"OneBitGreyPng", [] { return BlankPng(4096, 4096, 1, 0); }, 4096, 4096},
                      WholeFile{"PalettePngOf1Bit", [] { return BlankPng(4096, 4096, 1, 3); }, 4096, 4096},
                      WholeFile{"RgbaPng", [] { return BlankPng(2048, 2048, 8, 6); }, 2048, 2048},
                      WholeFile{"BaselineJpeg", [] { return BlankJpeg(4096, 4096); }, 4096, 4096},
                      WholeFile{"ProgressiveJpegWithOnlyItsDcScan", [] { return BlankJpeg(4096, 4096, true); }, 4096,
                                4096},
                      WholeFile{"GiflibsGif", [] { return BlankGif(2048, 2048); }, 2048, 2048}),
    RowName());

// Cut in half, the best cases are still long enough for the bound (it allows
// twice the best) and are refused by their decoders as cut short instead.
TEST(BestCaseOfItsCoding, CutInHalfIsLeftToTheDecoder) {
    for (const auto& [name, data] : {std::pair{"jpeg", BlankJpeg(4096, 4096)}, {"png", BlankPng(4096, 4096, 1, 0)}}) {
        const std::string message = DecodeError(Cut(data, 55), name);
        EXPECT_NE(message.find("truncated"), std::string::npos) << message;
        EXPECT_EQ(message.find("cannot hold"), std::string::npos) << message;
    }
}

TEST(DataBounds, NoValidCorpusFileIsRefused) {
    const std::vector<std::string> folders = {"pngsuite", "jpeg", "gif"};
    for (const std::string& folder : folders) {
        for (const auto& entry : fs::directory_iterator(Corpus(folder))) {
            const std::string message = DecodeError(ReadFileBytes(entry.path()), entry.path().string());
            EXPECT_EQ(message.find("cannot hold"), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace veldrin
