// veldrin-pack --classes, --package and --smooth: the tags a movie gains, the
// manifest's class keys, and the refusals.
#include <algorithm>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// DefineShape, ShowFrame and SymbolClass match the reader's tag codes, and DoABC is 82.
constexpr std::uint16_t kDefineShape = 2, kSymbolClass = 76, kDoAbc = 82, kShowFrame = 1;

class Classes : public PackFolder {
protected:
    void SetUp() override {
        // Every test starts with two images, one with a space in its name whose class becomes
        // TwoWords.
        Image("art/logo.png");
        Image("art/two words.gif", "gif/transparent.gif");
    }
    std::vector<Tag> Tags(const std::string& pMovie) const { return SplitTags(PlainMovie(pMovie), 8 + 45); }
};

// A DoABC tag's name: past the 4-byte flags, up to its zero byte.
std::string DoAbcName(const Tag& pTag) {
    // Searches for the name's zero terminator from byte 4. If none exists, the name runs to the
    // body's end.
    const auto end = std::find(pTag.Body.begin() + 4, pTag.Body.end(), 0);
    return {pTag.Body.begin() + 4, end};
}

// SymbolClass's (id, class) pairs.
std::vector<std::pair<std::uint32_t, std::string>> Links(const Tag& pTag) {
    std::vector<std::pair<std::uint32_t, std::string>> links;
    // Body layout as read: a 16-bit count, then per link a 16-bit id and a zero-terminated class
    // name. at moves one past each zero.
    std::size_t at = 2;
    for (std::uint32_t i = 0; i < Le(pTag.Body, 0, 2); ++i) {
        const auto end = std::find(pTag.Body.begin() + static_cast<long>(at) + 2, pTag.Body.end(), 0);
        links.emplace_back(Le(pTag.Body, at, 2), std::string(pTag.Body.begin() + static_cast<long>(at) + 2, end));
        at = static_cast<std::size_t>(end - pTag.Body.begin()) + 1;
    }
    return links;
}

// After the eight symbol tags: one lazy DoABC per class, sprite's then
// bitmap's per image, named with '/', then SymbolClass, then the frame's end.
TEST_F(Classes, EachClassItsDoAbcThenOneSymbolClass) {
    // The package uses dots, but DoABC names join it with '/', while SymbolClass keeps '.'.
    const PackRun run = Pack({"--package=com.example.art", "-o", "lib.swf", "--manifest=lib.json", "art"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<Tag> tags = Tags("lib.swf");
    // 8 symbol tags, then 4 DoABC, 1 SymbolClass, and two more tags. Only the ShowFrame at index
    // 13 is checked.
    ASSERT_EQ(tags.size(), 8 + 4 + 1 + 2u);  // after the prologue
    const std::vector<std::string> names = {"com/example/art/Logo", "com/example/art/LogoBitmapData",
                                            "com/example/art/TwoWords", "com/example/art/TwoWordsBitmapData"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Tag& abc = tags[8 + i];
        ASSERT_EQ(abc.Code, kDoAbc) << i;
        EXPECT_EQ(Le(abc.Body, 0, 4), 1u) << "lazy initialise";
        EXPECT_EQ(DoAbcName(abc), names[i]);
        // The name's zero sits at size + 4, so the ABC version follows at size + 5. Minor 16 and
        // major 46, both 16-bit little-endian, read together as 0x002E0010.
        EXPECT_EQ(Le(abc.Body, names[i].size() + 5, 4), 0x002E0010u) << "ABC 46.16";
    }
    ASSERT_EQ(tags[12].Code, kSymbolClass);
    // Each image takes ids in bitmap, shape, sprite order, so logo is 1 to 3 and two words is 4 to
    // 6. Classes bind to the sprite, and BitmapData classes to the bitmap.
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {{3, "com.example.art.Logo"},
                                                                         {1, "com.example.art.LogoBitmapData"},
                                                                         {6, "com.example.art.TwoWords"},
                                                                         {4, "com.example.art.TwoWordsBitmapData"}};
    EXPECT_EQ(Links(tags[12]), expected);
    EXPECT_EQ(tags[13].Code, kShowFrame);
    const std::string manifest = Slurp(m_dir / "lib.json");
    EXPECT_NE(manifest.find("\"name\": \"logo\""), std::string::npos);
    EXPECT_NE(
        manifest.find("\"class\": \"com.example.art.Logo\", \"bitmap_class\": \"com.example.art.LogoBitmapData\"}"),
        std::string::npos)
        << manifest;
}

// Classes add tags after the images and change nothing before them; the
// placements keep their names.
TEST_F(Classes, ImagesAndPlacementsStayAsTheyWere) {
    ASSERT_EQ(Pack({"-o", "plain.swf", "--manifest=plain.json", "art"}).Status, 0);
    ASSERT_EQ(Pack({"--classes", "-o", "classes.swf", "art"}).Status, 0);
    const std::vector<Tag> plain = Tags("plain.swf");
    const std::vector<Tag> classes = Tags("classes.swf");
    // --classes adds exactly five tags, four DoABC and one SymbolClass. Every plain tag except the
    // last two must be byte-identical.
    ASSERT_EQ(plain.size() + 5, classes.size());
    for (std::size_t i = 0; i + 2 < plain.size(); ++i) {
        EXPECT_EQ(plain[i].Code, classes[i].Code) << i;
        EXPECT_EQ(plain[i].Body, classes[i].Body) << i;
    }
    EXPECT_EQ(Names("classes.swf"), (std::vector<std::string>{"logo", "two words"}));
    EXPECT_EQ(DoAbcName(classes[8]), "Logo");
    // Without class options the manifest has no "class" text anywhere.
    EXPECT_EQ(Slurp(m_dir / "plain.json").find("class"), std::string::npos);
}

TEST_F(Classes, CollisionsAreNumberedOrUnderStrictRefused) {
    // more/Logo.png maps to the class Logo already taken by art/logo.png.
    Image("more/Logo.png");
    const PackRun numbered = Pack({"--classes", "-o", "lib.swf", "art", "more"});
    ASSERT_EQ(numbered.Status, 0) << numbered.Err;
    EXPECT_EQ(numbered.Err,
              "veldrin-pack: warning: more/Logo.png: class Logo is already art/logo.png's; this image's class is "
              "Logo2\n");
    // Three images give 12 symbol tags. The DoABCs for Logo, LogoBitmapData, TwoWords and
    // TwoWordsBitmapData fill 12 to 15, which leaves the numbered Logo2 at 12 + 4.
    EXPECT_EQ(DoAbcName(Tags("lib.swf")[12 + 4]), "Logo2");

    // --strict turns the same warning into a failure with status 1, and the movie is not written.
    const PackRun strict = Pack({"--strict", "--classes", "-o", "strict.swf", "art", "more"});
    EXPECT_EQ(strict.Status, 1);
    EXPECT_EQ(strict.ErrLine(),
              "veldrin-pack: more/Logo.png: class Logo is already art/logo.png's; this image's class is Logo2");
    EXPECT_FALSE(Exists("strict.swf"));
}

TEST_F(Classes, BadPackageWritesNothing) {
    // The package part "2d" is refused and named in the message. Status 2 here differs from the 1
    // given for image faults.
    const PackRun run = Pack({"--package=com.2d", "-o", "lib.swf", "art"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.ErrLine().find("part \"2d\" of package com.2d"), std::string::npos) << run.Err;
    EXPECT_FALSE(Exists("lib.swf"));
}

// --smooth: every shape's fill is the smoothed clipped kind; nothing else changes.
TEST_F(Classes, SmoothChangesOnlyTheFillType) {
    ASSERT_EQ(Pack({"-o", "plain.swf", "art"}).Status, 0);
    ASSERT_EQ(Pack({"--smooth", "-o", "smooth.swf", "art"}).Status, 0);
    const std::vector<Tag> plain = Tags("plain.swf");
    const std::vector<Tag> smooth = Tags("smooth.swf");
    ASSERT_EQ(plain.size(), smooth.size());
    // Exactly two shapes must change, one per image. Every other byte of every tag must stay the
    // same.
    int shapes = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        std::vector<std::uint8_t> expected = plain[i].Body;
        if (plain[i].Code == kDefineShape) {
            ASSERT_EQ(expected.at(12), 0x43);  // after the id, the RECT and the fill count
            expected[12] = 0x41;
            ++shapes;
        }
        EXPECT_EQ(smooth[i].Body, expected) << i;
    }
    EXPECT_EQ(shapes, 2);
}

}  // namespace
}  // namespace veldrin
