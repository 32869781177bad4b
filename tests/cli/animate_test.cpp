// --animate through veldrin-pack: animated GIFs become sprites of many
// frames, the manifest says how many, and bad animations are refused with
// the file and what is wrong, nothing written.
#include <fstream>

#include "cli_fixture.h"
#include "gif_writer.h"
#include "row_name.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// Adds to the pack fixture a GIF writer, a reader of the sprites' frame counts and a whole-file
// reader.
class Animate : public PackFolder {
protected:
    void Gif(const std::string& pName, const std::vector<GifFrameSpec>& pFrames, std::uint16_t pSide = 4) const {
        WriteFile(m_dir / pName, MakeGif(pSide, pSide, pFrames));
    }
    // The sprites' frame counts, in movie order.
    std::vector<std::uint32_t> SpriteFrames(const std::string& pMovie) const {
        std::vector<std::uint32_t> frames;
        // Code 39 is DefineSprite. The frame count is the 16-bit field after the sprite's 2-byte
        // id.
        for (const Tag& tag : SplitTags(PlainMovie(pMovie), 8 + 45)) {
            if (tag.Code == 39) {
                frames.push_back(Le(tag.Body, 2, 2));
            }
        }
        return frames;
    }
    std::string Slurp(const std::string& pRelative) const {
        std::ifstream in(m_dir / pRelative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(Animate, AnimatedGifsBecomeSpritesOfManyFrames) {
    // Zero delays count as 10 hundredths: 2 movie frames each.
    Gif("spin.gif", {SolidFrame(4, 4, 0, 0), SolidFrame(4, 4, 1, 0), SolidFrame(4, 4, 2, 0)});
    Gif("still.gif", {SolidFrame(4, 4, 3)});
    Image("a.png");
    const PackRun run =
        Pack({"--animate", "-c", "-o", "lib.swf", "--manifest", "lib.json", "spin.gif", "still.gif", "a.png"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // spin.gif's three frames at 2 movie frames each give 6. A still GIF and a PNG each give a
    // one-frame sprite.
    EXPECT_EQ(SpriteFrames("lib.swf"), (std::vector<std::uint32_t>{6, 1, 1}));
    EXPECT_EQ(Names("lib.swf"), (std::vector<std::string>{"spin", "still", "a"}));
    const std::string manifest = Slurp("lib.json");
    EXPECT_NE(manifest.find("\"sprite_id\": 7, \"depth\": 1"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("\"frames\": 6}"), std::string::npos) << manifest;
    // The manifest pins the ids: spin's sprite is 7, and a.png then takes 8, 9 and 10 for its
    // bitmap, shape and sprite.
    EXPECT_NE(manifest.find("\"bitmap_id\": 8, \"shape_id\": 9, \"sprite_id\": 10"), std::string::npos) << manifest;

    // Without the option the same GIF is its first frame, as always.
    ASSERT_EQ(Pack({"-o", "plain.swf", "spin.gif"}).Status, 0);
    EXPECT_EQ(SpriteFrames("plain.swf"), (std::vector<std::uint32_t>{1}));
}

struct BadAnimation {
    const char* Name;
    std::vector<GifFrameSpec> Frames;
    std::size_t CutBytes;  // taken off the end of the file
    const char* Message;   // after "bad.gif: "
};
void PrintTo(const BadAnimation& pRow, std::ostream* pOut) { *pOut << pRow.Name; }

class AnimateRefuses : public Animate, public ::testing::WithParamInterface<BadAnimation> {};

TEST_P(AnimateRefuses, NamingTheFileNothingWritten) {
    // The file is built whole and then shortened by CutBytes, so only its tail is damaged.
    std::vector<std::uint8_t> data = MakeGif(4, 4, GetParam().Frames);
    data.resize(data.size() - GetParam().CutBytes);
    WriteFile(m_dir / "bad.gif", data);
    Image("a.png");
    const PackRun run = Pack({"--animate", "-o", "lib.swf", "--manifest", "lib.json", "a.png", "bad.gif"});
    EXPECT_EQ(run.Status, 1);
    // rfind at position 0 checks a prefix only. The first error line must start with the program,
    // the file name and the row's message.
    EXPECT_EQ(run.ErrLine().rfind(std::string("veldrin-pack: bad.gif: ") + GetParam().Message, 0), 0u) << run.Err;
    EXPECT_FALSE(Exists("lib.swf"));
    EXPECT_FALSE(Exists("lib.json"));
}

// The colour cycles through k % 4 so that neighbouring frames differ, and every frame gets the
// same delay.
std::vector<GifFrameSpec> Changing(std::size_t pCount, std::uint16_t pDelay) {
    std::vector<GifFrameSpec> frames;
    for (std::size_t k = 0; k < pCount; ++k) {
        frames.push_back(SolidFrame(4, 4, static_cast<std::uint8_t>(k % 4), pDelay));
    }
    return frames;
}

// The 6 cut bytes land in the third frame. Seven frames of 65535 hundredths exceed one sprite. For
// 4000 long frames only the prefix "its " is checked.
INSTANTIATE_TEST_SUITE_P(Cli, AnimateRefuses,
                         ::testing::Values(BadAnimation{"CutShortLaterFrame", Changing(3, 10), 6,
                                                        "frame 3: truncated GIF data"},
                                           BadAnimation{"LongerThanASpriteHolds", Changing(7, 65535), 0,
                                                        "its first 7 frames last 68810 movie frames"},
                                           BadAnimation{"ThousandsOfLongFrames", Changing(4000, 2000), 0, "its "}),
                         RowName{});

// A frame that runs off the screen is clipped, as browsers clip it.
TEST_F(Animate, FramesOffTheScreenAreClipped) {
    // off starts at 2,3 and runs past the 4x4 screen, and away at x = 300 lies wholly outside it.
    // The sprite still reports 6 frames, the same count as spin.gif's three frames.
    GifFrameSpec off = SolidFrame(6, 6, 1);
    off.Left = 2;
    off.Top = 3;
    GifFrameSpec away = SolidFrame(2, 2, 2);
    away.Left = 300;
    Gif("off.gif", {SolidFrame(4, 4, 0), off, away});
    const PackRun run = Pack({"--animate", "-o", "lib.swf", "off.gif"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(SpriteFrames("lib.swf"), (std::vector<std::uint32_t>{6}));
}

}  // namespace
}  // namespace veldrin
