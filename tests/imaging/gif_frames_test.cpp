/*
 * Drives GifFrames, which must be stepped with Next before its Number, Picture or Delay are read.
 * The pictures it yields are compared with expected strips, with the still decoder's result, and
 * with small files built by MakeGif. Once the frames run out, Next returns false and keeps
 * returning false. A file cut inside a later frame throws an Error that names that frame, while
 * one cut after a whole frame simply ends there. AllPictures collects every picture, and
 * FramesError turns a thrown Error into its text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gif_writer.h"
#include "imaging_helpers.h"
#include "row_name.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// Every picture of a GIF, as the reader composites them.
std::vector<RgbaImage> AllPictures(const Bytes& pData, const std::string& pName) {
    GifFrames frames(pData, pName);
    std::vector<RgbaImage> pictures;
    while (frames.Next()) {
        // Number is one-based and must count each picture Next yields: the first call gives 1, the
        // second 2.
        EXPECT_EQ(frames.Number(), pictures.size() + 1);
        pictures.push_back(frames.Picture());
    }
    return pictures;
}

struct CompositeRow {
    const char* Name;  // the fixture's stem: <Name>.gif and its expected strip <Name>.png
    std::size_t Frames;
};
void PrintTo(const CompositeRow& pRow, std::ostream* pOut) { *pOut << pRow.Name; }

class Composited : public ::testing::TestWithParam<CompositeRow> {};

// The strip holds the frames top to bottom, made by Pillow (or, for a frame
// that runs off the screen, by the browsers' rules) in make_animated.py.
TEST_P(Composited, EveryFrameMatchesTheExpectedPicture) {
    const std::string stem = std::string("animated/") + GetParam().Name;
    const std::vector<RgbaImage> pictures = AllPictures(ReadFileBytes(Fixture(stem + ".gif")), stem + ".gif");
    const RgbaImage strip = DecodeFile(Fixture(stem + ".png"));
    ASSERT_EQ(pictures.size(), GetParam().Frames);
    ASSERT_EQ(strip.Height, pictures[0].Height * pictures.size());
    // Each picture holds width × height × 4 RGBA bytes, so picture k is the strip slice starting
    // at k × frameBytes; for 4x3 frames that is 48 bytes, and the third frame starts at byte 96.
    const std::size_t frameBytes = pictures[0].Pixels.size();
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        ASSERT_EQ(pictures[k].Width, strip.Width);
        const Bytes expected(strip.Pixels.begin() + static_cast<long>(k * frameBytes),
                             strip.Pixels.begin() + static_cast<long>((k + 1) * frameBytes));
        // Compared as hex text, so a mismatch prints the bytes of both pictures.
        EXPECT_EQ(ToHex(pictures[k].Pixels), ToHex(expected)) << "frame " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Gif, Composited,
                         ::testing::Values(CompositeRow{"keep", 3}, CompositeRow{"unspecified", 2},
                                           CompositeRow{"background", 3}, CompositeRow{"previous", 4},
                                           CompositeRow{"previous_first", 2}, CompositeRow{"transparency", 2},
                                           CompositeRow{"transparent_first", 2}, CompositeRow{"local_palettes", 3},
                                           CompositeRow{"interlaced", 2}, CompositeRow{"offsets", 3}),
                         RowName{});

TEST(GifFrames, FirstPictureIsTheStillDecoding) {
    for (const char* file : {"gif/dispose_bgnd.gif", "gif/first_frame_transparency.gif", "gif/transparent.gif"}) {
        const Bytes data = ReadFileBytes(Corpus(file));
        GifFrames frames(data, file);
        ASSERT_TRUE(frames.Next()) << file;
        EXPECT_EQ(frames.Picture().Pixels, DecodeImage(data, file).Pixels) << file;
    }
}

TEST(GifFrames, DelaysAreTheFilesOwn) {
    GifFrameSpec quick = SolidFrame(2, 2, 0, 0);
    GifFrameSpec slow = SolidFrame(2, 2, 1, 250);
    const Bytes data = MakeGif(2, 2, {quick, slow});
    GifFrames frames(data, "delays.gif");
    ASSERT_TRUE(frames.Next());
    EXPECT_EQ(frames.Delay(), 0u);
    ASSERT_TRUE(frames.Next());
    EXPECT_EQ(frames.Delay(), 250u);
    EXPECT_FALSE(frames.Next());
    // A second Next after the end must again return false rather than restart or throw.
    EXPECT_FALSE(frames.Next()) << "past the end it stays at the end";
}

TEST(GifFrames, FrameWhollyOffTheScreenChangesNothing) {
    GifFrameSpec away = SolidFrame(2, 2, 1);
    away.Left = 40;
    away.Top = 40;
    // The second frame lies at (40,40) on a 3x3 screen, so it covers no pixel and its picture must
    // equal the first.
    const std::vector<RgbaImage> pictures = AllPictures(MakeGif(3, 3, {SolidFrame(3, 3, 2), away}), "away.gif");
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[1].Pixels, pictures[0].Pixels);
}

// Returns "" when every frame was read; only Error is caught, so any other exception still fails
// the test.
std::string FramesError(const Bytes& pData, const std::string& pName) {
    try {
        AllPictures(pData, pName);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(GifFrames, CutShortLaterFrameIsNamed) {
    Bytes data = MakeGif(4, 4, {SolidFrame(4, 4, 0), SolidFrame(4, 4, 1), SolidFrame(4, 4, 2)});
    data.resize(data.size() - 6);  // into the third frame's data
    // The Error text carries the file name, then the one-based number of the frame being read.
    EXPECT_EQ(FramesError(data, "cut.gif"), "cut.gif: frame 3: truncated GIF data");
}

TEST(GifFrames, MissingTrailerEndsAfterTheLastWholeFrame) {
    Bytes data = MakeGif(2, 2, {SolidFrame(2, 2, 0), SolidFrame(2, 2, 1)});
    // Only the final byte is dropped; both frames are whole, so reading must stop after them
    // without an error.
    data.pop_back();
    EXPECT_EQ(AllPictures(data, "no_trailer.gif").size(), 2u);
}

TEST(GifFrames, BrokenFilesAreRefusedAsDecodingRefusesThem) {
    EXPECT_EQ(FramesError(ReadFileBytes(Fixture("no_image.gif")), "no_image.gif"), "no_image.gif: no image in file");
    EXPECT_EQ(FramesError(ReadFileBytes(Corpus("gif/zero_width.gif")), "z.gif"),
              "z.gif: image is 0x32 px, it has no pixels");
    const Bytes whole = ReadFileBytes(Corpus("gif/dispose_bgnd.gif"));
    // Tries every 97th prefix length from 6 up to one byte short of the whole file.
    for (std::size_t cut = 6; cut < whole.size() - 1; cut += 97) {
        const std::string message =
            FramesError(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), "cut.gif");
        // Refused naming the file, or, cut right after a whole frame, taken as ending there.
        EXPECT_TRUE(message.empty() || message.rfind("cut.gif: ", 0) == 0) << "cut at " << cut << ": " << message;
    }
}

}  // namespace
}  // namespace veldrin
