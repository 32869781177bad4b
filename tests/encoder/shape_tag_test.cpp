/*
 * Checks DefineShape tags from TagMaker in two ways. Sizes within the fixed field widths are
 * compared with exact 48-byte tags. A small reader (BitReader driven by Decode) parses any tag
 * back into bounds, bitmap id and pen path. Larger sizes, where fields widen and the bytes change,
 * are therefore checked by what they mean. The tag must run through the rectangle's four corners
 * and end exactly at the last record.
 */
#include <gtest/gtest.h>

#include <utility>

#include "encoder/tag_maker.h"
#include "hex.h"
#include "swf_tags.h"

namespace veldrin {
namespace {

using test::Hex;
using test::SameBytes;

const TagMaker& Tags() { return TagMaker::Instance(); }

struct ShapeCase {
    const char* Name;
    std::uint16_t ShapeId, BitmapId, Width, Height;
    const char* Expected;
};

class GetDefineShapeTable : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(GetDefineShapeTable, Exact48Bytes) {
    const ShapeCase& c = GetParam();
    EXPECT_TRUE(SameBytes(Tags().GetDefineShape(c.ShapeId, c.BitmapId, c.Width, c.Height), Hex(c.Expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetDefineShapeTable,
    ::testing::Values(
        ShapeCase{"TwoByThree", 2, 1, 2, 3,
                  "BF 00 2A 00 00 00 02 00 80 00 00 01 40 00 00 01 E0 01 43 01 00 D9 40 00 05 00 00 00 00 10"
                  "15 C0 14 00 01 F9 00 3C F0 FF 63 E7 FF 13 C0 02 80 00"},
        ShapeCase{"HundredByFifty", 2, 1, 100, 50,
                  "BF 00 2A 00 00 00 02 00 80 00 00 3E 80 00 00 1F 40 01 43 01 00 D9 40 00 05 00 00 00 00 10"
                  "15 C3 E8 00 01 F9 03 E8 F0 E0 C3 E7 F0 63 C0 7D 00 00"},
        ShapeCase{"LargestFixedFields", 5, 4, 409, 1638,
                  "BF 00 2A 00 00 00 05 00 80 00 00 FF A0 00 03 FF C0 01 43 04 00 D9 40 00 05 00 00 00 00 10"
                  "15 CF FA 00 01 F9 7F F8 F0 80 33 E6 00 23 C1 FF 40 00"}),
    [](const auto& pRow) { return pRow.param.Name; });

// Reads SWF bit fields back, most significant bit first.
class BitReader {
public:
    // m_iBit counts bits from the start of the vector, so pOffset bytes becomes pOffset * 8.
    BitReader(const Bytes& pBytes, std::size_t pOffset) : m_bytes(pBytes), m_iBit(pOffset * 8) {}
    // Reads pCount bits, most significant first, up to 32; at() throws past the end, so a short
    // tag fails instead of reading beyond it.
    std::uint32_t U(unsigned pCount) {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < pCount; ++i, ++m_iBit) {
            v = v << 1 | ((m_bytes.at(m_iBit / 8) >> (7 - m_iBit % 8)) & 1u);
        }
        return v;
    }
    // Sign-extends two's complement: in 14 bits, 0x3FD8 (16344) has its top bit set and gives
    // 16344 - 16384 = -40; a count of 0 gives 0.
    std::int64_t S(unsigned pCount) {
        const std::uint32_t v = U(pCount);
        return pCount > 0 && (v >> (pCount - 1)) ? static_cast<std::int64_t>(v) - (std::int64_t{1} << pCount)
                                                 : static_cast<std::int64_t>(v);
    }
    // Rounds up to the next byte boundary: bit 9 becomes 16, and 16 stays 16.
    void Align() { m_iBit = (m_iBit + 7) / 8 * 8; }
    std::size_t Byte() const { return m_iBit / 8; }

private:
    // Only a reference, so the vector must outlive the reader.
    const Bytes& m_bytes;
    std::size_t m_iBit;
};

struct DecodedShape {
    std::int64_t Bounds[4] = {};                              // Xmin, Xmax, Ymin, Ymax in twips
    std::vector<std::pair<std::int64_t, std::int64_t>> Path;  // every point the pen visits
    std::uint16_t BitmapId = 0;
};

// Walks the tag in order: the long-form header of code 2 (BF 00), the shape id skipped, the bounds
// rect at byte 8, one bitmap fill with its matrix, no line styles, then the shape records. Each
// check is an EXPECT, so decoding goes on after a mismatch.
DecodedShape Decode(const Bytes& pTag) {
    DecodedShape shape;
    EXPECT_EQ(pTag[0], 0xBF);
    EXPECT_EQ(pTag[1], 0x00);
    const std::uint32_t length = test::Le(pTag, 2, 4);
    EXPECT_EQ(length, pTag.size() - 6);
    BitReader rect(pTag, 8);
    const unsigned nbits = rect.U(5);
    for (auto& bound : shape.Bounds) {
        bound = rect.S(nbits);
    }
    rect.Align();
    std::size_t at = rect.Byte();
    EXPECT_EQ(pTag[at], 1);  // one fill style
    EXPECT_EQ(pTag[at + 1], 0x43);
    shape.BitmapId = static_cast<std::uint16_t>(pTag[at + 2] | pTag[at + 3] << 8);
    BitReader matrix(pTag, at + 4);
    // The scale flag is set, and both scales are 20.0 in 16.16 fixed point, so one bitmap pixel
    // spans 20 twips.
    EXPECT_EQ(matrix.U(1), 1u);
    const unsigned scaleBits = matrix.U(5);
    EXPECT_EQ(matrix.S(scaleBits), 20 << 16);
    EXPECT_EQ(matrix.S(scaleBits), 20 << 16);
    // No rotate part, and a translate width of zero, so no translate fields follow.
    EXPECT_EQ(matrix.U(1), 0u);
    EXPECT_EQ(matrix.U(5), 0u);
    matrix.Align();
    at = matrix.Byte();
    EXPECT_EQ(pTag[at], 0);  // no line styles
    // The high nibble gives fill indices 1 bit and the low nibble gives line indices 0 bits, which
    // is why a single bit is read after each move.
    EXPECT_EQ(pTag[at + 1], 0x10);
    BitReader records(pTag, at + 2);
    std::int64_t x = 0, y = 0;
    for (;;) {
        if (records.U(1) == 0) {  // style change or end
            const std::uint32_t flags = records.U(5);
            if (flags == 0) {
                break;
            }
            EXPECT_EQ(flags, 0b00101u);  // FillStyle1 and MoveTo only
            const unsigned moveBits = records.U(5);
            x = records.S(moveBits);
            y = records.S(moveBits);
            EXPECT_EQ(records.U(1), 1u);
            shape.Path.emplace_back(x, y);
            continue;
        }
        EXPECT_EQ(records.U(1), 1u);  // straight
        // The width field stores the edge's bit count less two.
        const unsigned bits = records.U(4) + 2;
        EXPECT_EQ(records.U(1), 0u);  // not a general line
        // Only vertical or horizontal edges are expected: the flag picks y or x, and the other
        // coordinate keeps its value.
        if (records.U(1)) {
            y += records.S(bits);
        } else {
            x += records.S(bits);
        }
        shape.Path.emplace_back(x, y);
    }
    // The end record's padding bits are skipped before comparing the byte position with the tag's
    // size.
    records.Align();
    EXPECT_EQ(records.Byte(), pTag.size()) << "nothing may follow the shape records";
    return shape;
}

struct SizeCase {
    std::uint16_t Width, Height;
};

class WidenedShape : public ::testing::TestWithParam<SizeCase> {};

// Whatever the size, the outline must run (X,0) -> (X,Y) -> (0,Y) -> (0,0) -> (X,0)
// along the rectangle's edges, and the bounds must be the rectangle.
TEST_P(WidenedShape, OutlineRunsThroughTheFourCorners) {
    // At 65535 px, X is 1310700 twips, which needs 22 signed bits, far past the fixed layout.
    const auto [width, height] = GetParam();
    const std::int64_t X = width * 20, Y = height * 20;
    const DecodedShape shape = Decode(Tags().GetDefineShape(2, 1, width, height));
    EXPECT_EQ(shape.Bounds[0], 0);
    EXPECT_EQ(shape.Bounds[1], X);
    EXPECT_EQ(shape.Bounds[2], 0);
    EXPECT_EQ(shape.Bounds[3], Y);
    EXPECT_EQ(shape.BitmapId, 1);
    // Corners are matched in order, and points between them are allowed as long as each lies on a
    // border line; the path must end back at (X,0).
    const std::vector<std::pair<std::int64_t, std::int64_t>> corners = {{X, 0}, {X, Y}, {0, Y}, {0, 0}, {X, 0}};
    std::size_t next = 0;
    for (const auto& [px, py] : shape.Path) {
        EXPECT_TRUE(px == 0 || px == X || py == 0 || py == Y) << "off the rectangle at " << px << "," << py;
        if (next < corners.size() && std::pair(px, py) == corners[next]) {
            ++next;
        }
    }
    EXPECT_EQ(next, corners.size()) << "the outline misses a corner";
    EXPECT_EQ(shape.Path.back(), corners.back());
}

// Includes sizes just past the fixed limits (410 wide, 1639 high), zero, and the 16-bit maximum.
INSTANTIATE_TEST_SUITE_P(Sizes, WidenedShape,
                         ::testing::Values(SizeCase{409, 1638}, SizeCase{410, 20}, SizeCase{4000, 3000},
                                           SizeCase{65535, 1}, SizeCase{1, 65535}, SizeCase{65535, 65535},
                                           SizeCase{0, 0}, SizeCase{2, 3}, SizeCase{409, 1639}, SizeCase{3276, 3277}),
                         [](const auto& pRow) {
                             return std::to_string(pRow.param.Width) + "x" + std::to_string(pRow.param.Height);
                         });

// 409 px is 8180 twips, which fits 14 signed bits, while 410 needs 15; heights up to 1638 fit 16.
// Within these limits the tag is always 48 bytes, with length 0x2A = 42 after the 6-byte header.
TEST(GetDefineShape, FixedLayoutForEverySizeWithinTheLimits) {
    for (int w : {0, 1, 200, 408, 409}) {
        for (int h : {0, 1, 1000, 1637, 1638}) {
            const Bytes tag = Tags().GetDefineShape(2, 1, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
            EXPECT_EQ(tag.size(), 48u) << w << "x" << h;
            EXPECT_TRUE(SameBytes(Bytes(tag.begin(), tag.begin() + 6), Hex("BF 00 2A 00 00 00")));
        }
    }
}

}  // namespace
}  // namespace veldrin
