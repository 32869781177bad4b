/*
 * Checks the DefineSprite, animated-sprite and PlaceObject2 tags from TagMaker against exact
 * bytes. The sprite tests compare whole tags, with the id, frame count, depth and shape order
 * traced by their values. The PlaceObject2 table covers how the instance name becomes
 * zero-terminated UTF-8 inside a long-form tag.
 */
#include <gtest/gtest.h>

#include "encoder/tag_maker.h"
#include "hex.h"

namespace veldrin {
namespace {

using test::Hex;
using test::SameBytes;
using test::ToHex;

const TagMaker& Tags() { return TagMaker::Instance(); }

// The arguments are sprite id, shape id, depth: 772 = 0x0304 is stored as 04 03, depth 513 as 01
// 02 and shape 258 as 02 01.
TEST(GetDefineSprite, Bytes) {
    EXPECT_TRUE(SameBytes(Tags().GetDefineSprite(3, 2, 1),
                          Hex("FF 09 10 00 00 00 03 00 01 00 86 06 06 01 00 02 00 00 40 00 00 00")));
    // Every id and the depth low byte first.
    EXPECT_TRUE(SameBytes(Tags().GetDefineSprite(772, 258, 513),
                          Hex("FF 09 10 00 00 00 04 03 01 00 86 06 06 01 02 02 01 00 40 00 00 00")));
}

// The first picture is placed, each next one replaces the shape at the
// depth (PlaceFlagMove with a character), one ShowFrame a movie frame.
TEST(GetAnimatedSprite, Bytes) {
    // A single picture gives the same bytes as the plain sprite.
    const SpritePicture still[] = {{2, 1}};
    EXPECT_TRUE(SameBytes(Tags().GetAnimatedSprite(3, still, 1), Tags().GetDefineSprite(3, 2, 1)));
    // The second number of each picture is how many ShowFrames follow its placement, and the
    // sprite's frame count is their sum: 2 + 1 = 3 here, 1 + 3 = 4 below.
    const SpritePicture two[] = {{2, 2}, {4, 1}};
    EXPECT_TRUE(SameBytes(Tags().GetAnimatedSprite(5, two, 1), Hex("FF 09 1C 00 00 00 05 00 03 00"
                                                                   "86 06 06 01 00 02 00 00 40 00 40 00"
                                                                   "86 06 07 01 00 04 00 00 40 00"
                                                                   "00 00")));
    const SpritePicture high[] = {{258, 1}, {772, 3}};
    const Bytes tag = Tags().GetAnimatedSprite(1027, high, 513);
    EXPECT_EQ(ToHex(Bytes(tag.begin() + 6, tag.begin() + 10)), "03 04 04 00") << "sprite id, then 4 frames";
    EXPECT_EQ(ToHex(Bytes(tag.begin() + 20, tag.begin() + 28)), "86 06 07 01 02 04 03 00") << "depth, then shape";
}

struct PlaceCase {
    const char* Name;
    std::uint16_t CharacterId;
    std::uint16_t Depth;
    std::u16string InstanceName;
    const char* Expected;
};

class GetPlaceObject2Table : public ::testing::TestWithParam<PlaceCase> {};

// The length is 7 plus the UTF-8 byte count: flags, depth and character take 5 bytes, one empty
// matrix byte follows, then the name and its zero. "img" gives 10 = 0x0A.
TEST_P(GetPlaceObject2Table, Bytes) {
    const PlaceCase& c = GetParam();
    EXPECT_TRUE(SameBytes(Tags().GetPlaceObject2(c.CharacterId, c.Depth, c.InstanceName), Hex(c.Expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetPlaceObject2Table,
    ::testing::Values(PlaceCase{"Ascii", 3, 1, u"img", "BF 06 0A 00 00 00 26 01 00 03 00 00 69 6D 67 00"},
                      PlaceCase{"Empty", 3, 1, u"", "BF 06 07 00 00 00 26 01 00 03 00 00 00"},
                      PlaceCase{"EAcute", 3, 1, u"h\u00E9", "BF 06 0A 00 00 00 26 01 00 03 00 00 68 C3 A9 00"},
                      PlaceCase{"Katakana", 3, 1, u"\u30B7\u30FC\u30F3",
                                "BF 06 10 00 00 00 26 01 00 03 00 00 E3 82 B7 E3 83 BC E3 83 B3 00"},
                      PlaceCase{"DepthBeforeCharacter", 513, 1027, u"ab",
                                "BF 06 09 00 00 00 26 03 04 01 02 00 61 62 00"},
                      PlaceCase{"UnpairedSurrogate", 3, 1, std::u16string(1, char16_t(0xDFFF)),
                                "BF 06 0A 00 00 00 26 01 00 03 00 00 EF BF BD 00"}),
    [](const auto& pRow) { return pRow.param.Name; });

// Length 107 = 7 + 100, and the whole tag is 113 = 6 + 107 bytes.
TEST(GetPlaceObject2, HundredCharacterNameKeepsLongForm) {
    const Bytes tag = Tags().GetPlaceObject2(3, 1, std::u16string(100, u'x'));
    ASSERT_EQ(tag.size(), 113u);
    EXPECT_TRUE(SameBytes(Bytes(tag.begin(), tag.begin() + 6), Hex("BF 06 6B 00 00 00")));  // length 107
    EXPECT_EQ(tag.back(), 0);
}

}  // namespace
}  // namespace veldrin
