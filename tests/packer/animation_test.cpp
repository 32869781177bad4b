/*
 * Tests how the packer turns animated GIFs into movie symbols. The tests cover how delays become
 * frame counts, how character ids are laid out per picture, and which tags are written for a
 * sprite. Faulty or oversized animations must be refused before anything reaches the sink, and the
 * multi-job pipeline must produce the same bytes as adding images one by one. The Animated fixture
 * writes GIFs into a TempDir and splits the sink's bytes into tags for inspection.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "gif_writer.h"
#include "hex.h"
#include "imaging/imaging.h"
#include "packer/animation.h"
#include "packer/bitmap_readback.h"
#include "packer/packer.h"
#include "packer/pipeline.h"
#include "png_writer.h"
#include "row_name.h"
#include "swf_tags.h"
#include "temp_dir.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

struct TimingRow {
    const char* Name;
    std::uint32_t Delay;  // hundredths of a second
    std::uint32_t Frames;
};
// Lets gtest print a row by its name rather than as raw bytes.
void PrintTo(const TimingRow& pRow, std::ostream* pOut) { *pOut << pRow.Name; }

class Timing : public ::testing::TestWithParam<TimingRow> {};

// The rows fit a rate of 15 frames a second: 100 hundredths gives 15, 10 gives 1.5, which rounds
// up to 2, 7 gives 1.05, which rounds to 1, and 65535 gives 9830.25, which becomes 9830. Delays of
// 0 and 1 are counted as 10, and every delay yields at least one frame.
TEST_P(Timing, GifDelayBecomesMovieFrames) { EXPECT_EQ(MovieFramesFor(GetParam().Delay), GetParam().Frames); }

INSTANTIATE_TEST_SUITE_P(
    Animation, Timing,
    ::testing::Values(TimingRow{"ZeroCountsAsTen", 0, 2}, TimingRow{"OneCountsAsTen", 1, 2},
                      TimingRow{"TwoIsAtLeastOneFrame", 2, 1}, TimingRow{"SevenRoundsDownToOne", 7, 1},
                      TimingRow{"TenRoundsHalfUpToTwo", 10, 2}, TimingRow{"ThirteenRoundsUpToTwo", 13, 2},
                      TimingRow{"FourHundredthsUnderHalfAFrame", 4, 1}, TimingRow{"OneSecondIsFifteen", 100, 15},
                      TimingRow{"TwentyIsThree", 20, 3}, TimingRow{"LongestDelay", 65535, 9830}),
    RowName{});

TEST(AnimationIds, StillImageKeepsItsThreeIds) {
    const ImageIds still = ImageIdsOf(4, 2);
    // The ids run consecutively from the first one: bitmap, then shape, then sprite.
    EXPECT_EQ(still.Bitmap, 4);
    EXPECT_EQ(still.Shape, 5);
    EXPECT_EQ(still.Sprite, 6);
    EXPECT_EQ(IdsFor(1), kIdsPerImage);
    const ImageIds three = ImageIdsOf(4, 2, 3);
    EXPECT_EQ(three.BitmapOf(0), 4);
    EXPECT_EQ(three.ShapeOf(0), 5);
    EXPECT_EQ(three.BitmapOf(2), 8);
    EXPECT_EQ(three.ShapeOf(2), 9);
    EXPECT_EQ(three.Sprite, 10);
    // Each picture takes a bitmap id and a shape id, and one more id goes to the sprite, so three
    // pictures need 3 * 2 + 1 = 7.
    EXPECT_EQ(IdsFor(3), 7);
}

class Animated : public ::testing::Test {
protected:
    std::filesystem::path Gif(const std::string& pName, const std::vector<GifFrameSpec>& pFrames,
                              std::uint16_t pSide = 4) {
        const std::filesystem::path path = m_dir / pName;
        WriteFile(path, MakeGif(pSide, pSide, pFrames));
        return path;
    }
    // The movie's tags past the header and the prologue, ShowFrame and End left off.
    static std::vector<Tag> Contents(const MemorySink& pSink) {
        // Tags are split starting after the 8-byte header and the 45 bytes of prologue.
        std::vector<Tag> tags = SplitTags(pSink.Contents(), 8 + 45);
        // This drops the last two tags of the stream.
        tags.resize(tags.size() - 2);
        return tags;
    }
    static EncodingOptions Animating(Encoding pMode = Encoding::Jpeg) {
        EncodingOptions options;
        options.Mode = pMode;
        options.Animate = true;
        return options;
    }
    TempDir m_dir;
};

// Red twice (one picture of 2 + 2 frames), then blue for 5 hundredths (1 frame).
TEST_F(Animated, SpriteReplacesTheShapeAtEachNewPicture) {
    // The two identical red frames share one picture, so only the blue frame adds a second
    // picture.
    const auto path = Gif("spin.gif", {SolidFrame(4, 4, 0), SolidFrame(4, 4, 0), SolidFrame(4, 4, 2, 5)});
    MemorySink sink;
    Packer packer(false, Animating(), sink);
    packer.AddImageWithAlpha(path, u"spin");
    packer.FinishStream();
    const std::vector<Tag> tags = Contents(sink);
    ASSERT_EQ(tags.size(), 6u);
    const std::vector<int> codes = {tags[0].Code, tags[1].Code, tags[2].Code, tags[3].Code, tags[4].Code, tags[5].Code};
    // Two pairs of tags, one pair per picture, come first, followed by the two tags of the sprite.
    EXPECT_EQ(codes, (std::vector<int>{35, 2, 35, 2, 39, 26}));
    // The first two bytes of each picture's first tag are its little-endian id: 1 for the first
    // picture and 3 for the second.
    EXPECT_EQ(Le(tags[0].Body, 0, 2), 1u);
    EXPECT_EQ(Le(tags[2].Body, 0, 2), 3u);
    EXPECT_EQ(ToHex(tags[4].Body),
              "05 00 05 00 86 06 06 01 00 02 00 00 40 00 40 00 40 00 40 00"
              " 86 06 07 01 00 04 00 00 40 00 00 00");
    EXPECT_EQ(ToHex(Bytes(tags[5].Body.begin(), tags[5].Body.begin() + 6)), "26 01 00 05 00 00");
    const SymbolFacts& facts = packer.Symbols().at(0);
    EXPECT_EQ(facts.Pictures, 2);
    EXPECT_EQ(facts.Frames, 5u);
    EXPECT_EQ(facts.Ids().Sprite, 5);
    // The symbol spans everything after the header and prologue except the last 4 bytes, which
    // hold the two empty tags dropped by Contents.
    EXPECT_EQ(facts.SymbolBytes, sink.Contents().size() - 8 - 45 - 4);
    // Ids 1 to 5 are used, so the next free id is 6.
    EXPECT_EQ(packer.Count(), 6);
}

TEST_F(Animated, NextImageTakesTheIdsAfterTheSprite) {
    const auto path = Gif("two.gif", {SolidFrame(4, 4, 0), SolidFrame(4, 4, 1)});
    const auto still = Gif("still.gif", {SolidFrame(4, 4, 3)});
    MemorySink sink;
    Packer packer(false, Animating(), sink);
    packer.AddImageWithAlpha(path, u"two");
    packer.AddImageWithAlpha(still, u"still");
    // two.gif used ids 1 to 5, so the still image takes 6, 7 and 8.
    EXPECT_EQ(packer.Symbols().at(1).Ids().Bitmap, 6);
    EXPECT_EQ(packer.Symbols().at(1).Ids().Sprite, 8);
    EXPECT_EQ(packer.Symbols().at(1).Ids().Depth, 2);
    // The still image's sprite takes id 8, so the next free id is 9.
    EXPECT_EQ(packer.Count(), 9);
}

// Animating changes nothing for a GIF of one frame, nor for any other image.
TEST_F(Animated, StillGifIsPackedByteForByteAsBefore) {
    const auto still = Gif("still.gif", {SolidFrame(4, 4, 1)});
    // Every encoding is tried, since each one could take a different path for an animation.
    for (const Encoding mode : kEncodings) {
        MemorySink plain;
        MemorySink animating;
        EncodingOptions options = Animating(mode);
        Packer(false, options, animating).AddImageWithAlpha(still, u"s");
        options.Animate = false;
        Packer(false, options, plain).AddImageWithAlpha(still, u"s");
        // The two outputs must be identical, byte for byte.
        EXPECT_TRUE(SameBytes(animating.Contents(), plain.Contents())) << EncodingKey(mode);
    }
}

// Every picture goes through the image's encoding: exact ones give back the
// composited pictures (premultiplied, as a player reads them).
TEST_F(Animated, PicturesFollowTheImagesEncoding) {
    GifFrameSpec hole = SolidFrame(2, 2, 1);
    hole.Left = 1;
    hole.Top = 1;
    // This frame covers the middle 2x2 of the 4x4 canvas and uses disposal 2.
    hole.Disposal = 2;
    const std::vector<GifFrameSpec> frames = {SolidFrame(4, 4, 0), hole, SolidFrame(1, 1, 2)};
    const auto path = Gif("hole.gif", frames);
    std::vector<RgbaImage> expected;
    const Bytes file = ReadFileBytes(path);
    GifFrames gif(file, "hole.gif");
    // The expected pictures come from GifFrames compositing each frame, premultiplied the same way
    // the packer stores them.
    while (gif.Next()) {
        expected.push_back(gif.Picture());
        PremultiplyAlpha(expected.back());
    }
    for (const Encoding mode : {Encoding::Lossless, Encoding::Png, Encoding::Jpeg}) {
        MemorySink sink;
        Packer packer(false, Animating(mode), sink);
        packer.AddImageWithAlpha(path, u"hole");
        packer.FinishStream();
        const std::vector<Tag> tags = Contents(sink);
        // Eight tags means three picture pairs plus the two tags of the sprite.
        ASSERT_EQ(tags.size(), 8u) << EncodingKey(mode);
        for (std::size_t k = 0; k < 3; ++k) {
            const Tag& bitmap = tags[2 * k];
            // The first two bytes of the body are the character id, so they are skipped before
            // decoding.
            const EncodedBitmap encoded{static_cast<TagCode>(bitmap.Code),
                                        Bytes(bitmap.Body.begin() + 2, bitmap.Body.end()), 4, 4};
            const RgbaImage shown = DecodeEncodedBitmap(encoded, "hole.gif");
            if (mode == Encoding::Jpeg) {
                EXPECT_EQ(bitmap.Code, 35);
                // JPEG colour is lossy, so only the alpha plane is compared for it.
                EXPECT_EQ(AlphaPlane(shown), AlphaPlane(expected[k])) << "picture " << k;
            } else {
                EXPECT_EQ(ToHex(shown.Pixels), ToHex(expected[k].Pixels)) << EncodingKey(mode) << " picture " << k;
            }
        }
    }
}

std::string AddError(Packer& pPacker, const std::filesystem::path& pFile) {
    try {
        pPacker.AddImageWithAlpha(pFile, u"x");
    } catch (const Error& e) {
        // Returns the message of the refusal, or an empty string if the image was accepted.
        return e.what();
    }
    return "";
}

TEST_F(Animated, CutShortLaterFrameIsRefusedBeforeAnythingIsWritten) {
    Bytes data = MakeGif(4, 4, {SolidFrame(4, 4, 0), SolidFrame(4, 4, 1), SolidFrame(4, 4, 2)});
    // Removing the last 6 bytes cuts into the third frame's data.
    data.resize(data.size() - 6);
    const auto path = m_dir / "cut.gif";
    WriteFile(path, data);
    MemorySink sink;
    Packer packer(false, Animating(), sink);
    const Bytes before = sink.Contents();
    EXPECT_EQ(AddError(packer, path), path.string() + ": frame 3: truncated GIF data");
    // The sink is unchanged and the count stays at 1, so the refused image wrote nothing and took
    // no ids.
    EXPECT_EQ(sink.Contents(), before);
    EXPECT_EQ(packer.Count(), 1);
    packer.AddImageWithAlpha(Gif("fine.gif", {SolidFrame(4, 4, 0)}), u"fine");  // the job goes on
}

TEST_F(Animated, AnimationLongerThanASpriteHoldsIsRefused) {
    // Seven frames at 65535 hundredths each give 7 * 9830 = 68810 frames, which is over the limit
    // quoted below.
    const std::vector<GifFrameSpec> frames(7, SolidFrame(1, 1, 0, 65535));
    std::vector<GifFrameSpec> changing = frames;
    for (std::size_t k = 0; k < changing.size(); ++k) {
        // Changing the index on each frame makes neighbouring frames differ, so they are not
        // merged into fewer pictures.
        changing[k].Indices = {static_cast<std::uint8_t>(k % 4)};
    }
    MemorySink sink;
    Packer packer(false, Animating(), sink);
    const std::string message = AddError(packer, Gif("long.gif", changing, 1));
    EXPECT_NE(message.find("long.gif: its "), std::string::npos) << message;
    EXPECT_NE(message.find("a sprite holds at most 65535"), std::string::npos) << message;
    EXPECT_EQ(packer.Symbols().size(), 0u);
}

// Thousands of frames pack when their ids fit: here 2,000 distinct pictures.
TEST_F(Animated, ThousandsOfFrames) {
    std::vector<GifFrameSpec> frames;
    frames.reserve(2000);
    for (int k = 0; k < 2000; ++k) {
        // A delay of 0 counts as 10, so each frame lasts 2 movie frames; alternating colours keep
        // all 2000 pictures distinct.
        frames.push_back(SolidFrame(1, 1, static_cast<std::uint8_t>(k % 2), 0));
    }
    MemorySink sink;
    Packer packer(false, Animating(Encoding::Lossless), sink);
    packer.AddImageWithAlpha(Gif("many.gif", frames, 1), u"many");
    EXPECT_EQ(packer.Symbols().at(0).Pictures, 2000);
    EXPECT_EQ(packer.Symbols().at(0).Frames, 4000u);
    // The total is one id plus 2000 bitmap and shape pairs plus one id for the sprite.
    EXPECT_EQ(packer.Count(), 1 + 4001);
}

TEST_F(Animated, AnimationPastTheIdBudgetIsRefusedNamingIt) {
    MemorySink sink;
    Packer packer(false, Animating(), sink);
    for (int i = 0; i < kMaxImages - 1; ++i) {
        packer.AppendImageSymbol(Bytes{});
    }
    ASSERT_EQ(IdsLeft(packer.Count()), 3);
    const auto path = Gif("two.gif", {SolidFrame(4, 4, 0), SolidFrame(4, 4, 1)});
    const std::size_t before = sink.Contents().size();
    // Two pictures need 2 * 2 + 1 = 5 ids, and only 3 remain.
    EXPECT_EQ(AddError(packer, path), path.string() +
                                          ": its 2 different pictures need 5 character ids and only 3 are left "
                                          "(a movie has 65535, they are 16-bit)");
    EXPECT_EQ(sink.Contents().size(), before);
    // A still image needs exactly the 3 remaining ids, so after it no room is left for more
    // images.
    packer.AddImageWithAlpha(Gif("one.gif", {SolidFrame(4, 4, 0)}), u"one");  // a still one still fits
    EXPECT_EQ(packer.RoomForImages(), 0u);
}

// The pipeline puts animations where one-by-one adding does, whatever the jobs.
TEST_F(Animated, PipelineGivesTheMovieOfOneByOneAdding) {
    std::vector<ImageEntry> entries;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "m" + std::to_string(i) + ".gif";
        std::vector<GifFrameSpec> frames = {SolidFrame(4, 4, 0)};
        for (int k = 0; k < i; ++k) {
            // Image i has i + 1 frames with changing colours, so the entries range from a still
            // image to six pictures.
            frames.push_back(SolidFrame(4, 4, static_cast<std::uint8_t>((k + 1) % 4)));
        }
        entries.push_back({Gif(name, frames), u"m"});
    }
    MemorySink single;
    Packer one(false, Animating(), single);
    for (const ImageEntry& entry : entries) {
        one.AddImageWithAlpha(entry.FileName, entry.InstanceName);
    }
    for (const unsigned jobs : {1u, 3u}) {
        MemorySink sink;
        Packer packer(false, Animating(), sink);
        // The callback accepts every image, and the output is compared with one job and with
        // three.
        EXPECT_TRUE(AddImages(packer, entries, jobs, [](std::size_t) { return true; }));
        EXPECT_TRUE(SameBytes(sink.Contents(), single.Contents())) << jobs << " jobs";
        EXPECT_EQ(packer.Count(), one.Count());
    }
}

}  // namespace
}  // namespace veldrin
