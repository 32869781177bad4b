/*
 * Checks the fixed prologue pieces TagMaker returns: the RECT encoding, the header template, the
 * file attributes, the label data and the background colour, plus that equal calls give equal but
 * separate vectors.
 */
#include <gtest/gtest.h>

#include "encoder/tag_maker.h"
#include "hex.h"

namespace veldrin {
namespace {

using test::Hex;
using test::SameBytes;

const TagMaker& Tags() { return TagMaker::Instance(); }

struct RectCase {
    const char* Name;
    std::uint16_t Xmin, Xmax, Ymin, Ymax;
    const char* Expected;
};

class GetRectTable : public ::testing::TestWithParam<RectCase> {};

TEST_P(GetRectTable, Bytes) {
    const RectCase& c = GetParam();
    // The arguments are pixels, written as twips (times 20): Stage's 550 becomes 11000.
    EXPECT_TRUE(SameBytes(Tags().GetRect(c.Xmin, c.Xmax, c.Ymin, c.Ymax), Hex(c.Expected)));
}

// Every field keeps 16 bits, even for all zeros, so a rect stays 9 bytes up to 1638 px (32760
// twips, which fits 16 signed bits).
INSTANTIATE_TEST_SUITE_P(
    Cases, GetRectTable,
    ::testing::Values(RectCase{"Stage", 0, 550, 0, 400, "80 00 01 57 C0 00 00 FA 00"},
                      RectCase{"AllZeroKeepsSixteenBits", 0, 0, 0, 0, "80 00 00 00 00 00 00 00 00"},
                      RectCase{"TenTwentyThirtyForty", 10, 20, 30, 40, "80 06 40 0C 80 12 C0 19 00"},
                      RectCase{"LargestFixedWidth", 0, 1638, 0, 1638, "80 00 03 FF C0 00 03 FF C0"},
                      // 1639 px = 32780 twips needs 17 bits: NBits 10001, four 17-bit fields, 73 bits.
                      RectCase{"WidensBeyond1638", 0, 1639, 0, 0, "88 00 01 00 18 00 00 00 00 00"}),
    [](const auto& pRow) { return pRow.param.Name; });

TEST(Prologue, HeaderFileAttrAndLabelData) {
    EXPECT_TRUE(SameBytes(Tags().GetHeader(), Hex("00 57 53 09 00 00 00 00")));
    EXPECT_TRUE(SameBytes(Tags().GetFileAttr(), Hex("00 0F 01 00 44 11 08 00 00 00")));
    // Long form with length 15, although 15 would fit the short one.
    EXPECT_TRUE(
        SameBytes(Tags().GetLabelData(), Hex("BF 15 0F 00 00 00 01 00 E3 82 B7 E3 83 BC E3 83 B3 20 31 00 00")));
}

// Only the low three bytes of the int go out, as red, green, blue, so -1 gives FF FF FF.
TEST(Prologue, BackColorIgnoresTopByte) {
    EXPECT_TRUE(SameBytes(Tags().GetBackColor(0x00112233), Hex("43 02 11 22 33")));
    EXPECT_TRUE(SameBytes(Tags().GetBackColor(static_cast<std::int32_t>(0xAABBCCDDu)), Hex("43 02 BB CC DD")));
    EXPECT_TRUE(SameBytes(Tags().GetBackColor(-1), Hex("43 02 FF FF FF")));
}

// Changing one result leaves a later call's bytes unchanged, so results share no storage.
TEST(Prologue, EqualArgumentsGiveEqualIndependentVectors) {
    Bytes a = Tags().GetRect(10, 20, 30, 40);
    const Bytes b = Tags().GetRect(10, 20, 30, 40);
    EXPECT_EQ(a, b);
    a[0] = 0;
    EXPECT_NE(a, b);
    EXPECT_EQ(b, Tags().GetRect(10, 20, 30, 40));
}

}  // namespace
}  // namespace veldrin
