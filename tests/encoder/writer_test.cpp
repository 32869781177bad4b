/*
 * Checks the low-level writers: BitWriter packs fields most significant bit first, SignedBits
 * gives the narrowest signed width, and ByteWriter writes little-endian values, patches them in
 * place and turns UTF-16 into zero-terminated UTF-8.
 */
#include <gtest/gtest.h>

#include "encoder/bit_writer.h"
#include "hex.h"

namespace veldrin {
namespace {

using test::Hex;
using test::SameBytes;

struct BitCase {
    const char* Name;
    std::vector<std::pair<unsigned, std::uint32_t>> Fields;  // (width, value)
    const char* Expected;
};

class BitWriterTable : public ::testing::TestWithParam<BitCase> {};

// CrossesBytes traced: 10000 then 0010101011111000 makes 21 bits, padded to 24 as 10000001
// 01010111 11000000, which is 81 57 C0.
TEST_P(BitWriterTable, WritesMostSignificantBitFirstAndPadsWithZeros) {
    BitWriter bits;
    for (auto [width, value] : GetParam().Fields) {
        bits.Bits(width, value);
    }
    EXPECT_TRUE(SameBytes(std::move(bits).Finish(), Hex(GetParam().Expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitWriterTable,
    ::testing::Values(BitCase{"Empty", {}, ""}, BitCase{"OneBit", {{1, 1}}, "80"},
                      BitCase{"FullByte", {{8, 0xA5}}, "A5"},
                      BitCase{"CrossesBytes", {{5, 16}, {16, 11000}}, "81 57 C0"},
                      BitCase{"OnlyLowBitsOfValueUsed", {{4, 0xFF3}}, "30"},
                      BitCase{"NegativeTwosComplement", {{14, static_cast<std::uint32_t>(-40)}}, "FF 60"},
                      BitCase{"ThirtyTwoBits", {{32, 0x12345678}}, "12 34 56 78"}),
    [](const auto& pRow) { return pRow.param.Name; });

// Counts the sign bit: 8191 = 2^13 - 1 needs 14 bits and 8192 needs 15; 0 still takes 1.
TEST(SignedBits, SmallestSignedWidth) {
    EXPECT_EQ(SignedBits(0), 1u);
    EXPECT_EQ(SignedBits(1), 2u);
    EXPECT_EQ(SignedBits(8180), 14u);
    EXPECT_EQ(SignedBits(8191), 14u);
    EXPECT_EQ(SignedBits(8192), 15u);
    EXPECT_EQ(SignedBits(32767), 16u);
    EXPECT_EQ(SignedBits(32768), 17u);
    EXPECT_EQ(SignedBits(65535 * 20), 22u);
}

// PatchU32(3, ...) overwrites bytes 3 to 6, the slot U32 wrote, low byte first.
TEST(ByteWriter, LittleEndianAndPatch) {
    ByteWriter out;
    out.U8(1).U16(0x0302).U32(0x07060504);
    out.PatchU32(3, 0xAABBCCDD);
    EXPECT_TRUE(SameBytes(std::move(out).Take(), Hex("01 02 03 DD CC BB AA")));
}

// A surrogate with no partner becomes EF BF BD, and the character after it is still written.
TEST(ByteWriter, Utf8ZReplacesUnpairedSurrogates) {
    struct Case {
        std::u16string Text;
        const char* Expected;
    };
    const Case cases[] = {
        {u"img", "69 6D 67 00"},
        {u"", "00"},
        {u"h\u00E9", "68 C3 A9 00"},
        {u"\U0001F600", "F0 9F 98 80 00"},                               // a surrogate pair is one 4-byte character
        {std::u16string(1, char16_t(0xD800)), "EF BF BD 00"},            // lone high surrogate
        {std::u16string(1, char16_t(0xDC00)) + u"a", "EF BF BD 61 00"},  // lone low surrogate
        {std::u16string{char16_t(0xD83D), u'x'}, "EF BF BD 78 00"},      // high followed by no low
    };
    for (const Case& c : cases) {
        ByteWriter out;
        out.Utf8Z(c.Text);
        EXPECT_TRUE(SameBytes(std::move(out).Take(), Hex(c.Expected))) << c.Expected;
    }
}

}  // namespace
}  // namespace veldrin
