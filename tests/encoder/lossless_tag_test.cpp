/*
 * Checks the bitmap tag bodies from the shared TagMaker byte for byte. Each lossless body must be
 * a fixed header followed by exactly what the stock zlib compressor makes from the pixel bytes.
 * Inflating from the header's end must give those bytes back. The file also covers row padding of
 * colour-mapped images, the data each body builder refuses, and a PNG carried whole in a
 * DefineBitsJPEG2 tag.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "encoder/tag_maker.h"
#include "hex.h"
#include "zlib_test_util.h"

namespace veldrin {
namespace {

using test::Hex;
using test::Inflate;
using test::SameBytes;
using test::StockCompress;

const TagMaker& Tags() { return TagMaker::Instance(); }

// Takes the first vector by value, so it appends to its own copy and the caller's vector stays as
// it was.
Bytes Join(Bytes pFirst, const Bytes& pSecond) {
    pFirst.insert(pFirst.end(), pSecond.begin(), pSecond.end());
    return pFirst;
}

// A 2 x 2 image with four alphas: red opaque, green at 128, blue at 64, white
// at 0; premultiplied, as the tag holds colour.
const char* const kArgb = "FF FF 00 00  80 00 80 00  40 00 00 40  00 00 00 00";
// The same four pixels as kArgb, with each alpha moved from the first byte to the last, as the
// colour table of a mapped image holds them.
const char* const kTable = "FF 00 00 FF  00 80 00 80  00 00 40 40  00 00 00 00";

TEST(DefineBitsLossless2, TwoByTwoWithFourAlphas) {
    struct Case {
        const char* Name;
        Bytes Body;
        Bytes Header;    // past the id, before the zlib data
        Bytes Unpacked;  // what the zlib data holds
    };
    // Each header is a format byte, then width and height with the low byte first; the mapped form
    // adds the table-size byte.
    const Case cases[] = {
        {"direct ARGB", Tags().GetDefineBitsLossless2Body(2, 2, Hex(kArgb)), Hex("05  02 00  02 00"), Hex(kArgb)},
        // Four entries (size byte 3), each row of two indices padded to four bytes.
        {"colour-mapped", Tags().GetDefineBitsLossless2MappedBody(2, 2, Hex(kTable), Hex("00 01 02 03")),
         Hex("03  02 00  02 00  03"), Join(Hex(kTable), Hex("00 01 00 00  02 03 00 00"))},
    };
    // SameBytes makes the body match byte for byte, not just decode; Inflate, started at the
    // header's length, checks the round trip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(SameBytes(c.Body, Join(c.Header, StockCompress(c.Unpacked))));
        EXPECT_EQ(Inflate(c.Body, c.Header.size()), c.Unpacked);
    }
}

// Code 36 shifted left six bits, with all six length bits set for the long form, gives 0x093F,
// stored as 3F 09; id 258 follows as 02 01.
TEST(DefineBitsLossless2, WholeTagIsLongFormCode36) {
    const Bytes body = Tags().GetDefineBitsLossless2Body(2, 2, Hex(kArgb));
    const Bytes tag = Tags().GetBitmapTag(TagCode::DefineBitsLossless2, 258, body);
    // The length counts the two id bytes and the body but not the six-byte record header; only its
    // low byte is compared, because this 2 x 2 body is short.
    const std::uint32_t length = static_cast<std::uint32_t>(2 + body.size());
    EXPECT_TRUE(SameBytes(Bytes(tag.begin(), tag.begin() + 8),
                          Join(Hex("3F 09"), Bytes{static_cast<std::uint8_t>(length), 0, 0, 0, 0x02, 0x01})));
    EXPECT_TRUE(SameBytes(Bytes(tag.begin() + 8, tag.end()), body));
}

// Each row of Width index bytes rounds up to a multiple of four: width 1 gives 4 bytes, so 1 x 2
// gives 8; width 5 gives 8 bytes, so 5 x 2 gives 16.
TEST(DefineBitsLossless2, ColourMappedRowsPadToFourBytes) {
    const struct {
        std::uint16_t Width;
        std::uint16_t Height;
        Bytes Indices;
        Bytes Rows;
    } cases[] = {
        {1, 2, Hex("00 00"), Hex("00 00 00 00  00 00 00 00")},
        {3, 1, Hex("00 00 00"), Hex("00 00 00 00")},
        {4, 1, Hex("00 00 00 00"), Hex("00 00 00 00")},
        {5, 2, Hex("00 00 00 00 00  00 00 00 00 00"), Bytes(16, 0)},
    };
    for (const auto& c : cases) {
        const Bytes body = Tags().GetDefineBitsLossless2MappedBody(c.Width, c.Height, Hex("10 20 30 FF"), c.Indices);
        // Byte 5 follows format (1), width (2) and height (2); it holds the entry count less one.
        EXPECT_EQ(body[5], 0) << "one entry";
        EXPECT_EQ(Inflate(body, 6), Join(Hex("10 20 30 FF"), c.Rows)) << c.Width << " x " << c.Height;
    }
}

// In order: 2 x 2 ARGB needs 16 bytes and gets 4; 2 x 1 needs two indices and gets one; an empty
// table; 257 entries, more than a size byte can count; a 3-byte table, which is not whole
// four-byte entries.
TEST(DefineBitsLossless2, RefusesDataThatDoesNotFitTheSize) {
    EXPECT_THROW(Tags().GetDefineBitsLossless2Body(2, 2, Hex("00 00 00 00")), std::invalid_argument);
    EXPECT_THROW(Tags().GetDefineBitsLossless2MappedBody(2, 1, Hex("00 00 00 00"), Hex("00")), std::invalid_argument);
    EXPECT_THROW(Tags().GetDefineBitsLossless2MappedBody(1, 1, {}, Hex("00")), std::invalid_argument);
    EXPECT_THROW(Tags().GetDefineBitsLossless2MappedBody(1, 1, Bytes(257 * 4, 0), Hex("00")), std::invalid_argument);
    EXPECT_THROW(Tags().GetDefineBitsLossless2MappedBody(1, 1, Hex("00 00 00"), Hex("00")), std::invalid_argument);
}

// The PNG goes in as it is, after the id: no offset, no alpha plane.
TEST(DefineBitsJPEG2, CarriesThePngUnchanged) {
    const Bytes png = Hex("89 50 4E 47 0D 0A 1A 0A  00 00 00 00 49 45 4E 44 AE 42 60 82");
    const Bytes tag = Tags().GetBitmapTag(TagCode::DefineBitsJPEG2, 7, Tags().GetDefineBitsJPEG2Body(png));
    // Code 21 in long form gives 7F 05; the length 0x16 is 22, that is 2 id bytes plus the 20 PNG
    // bytes.
    EXPECT_TRUE(SameBytes(tag, Join(Hex("7F 05  16 00 00 00  07 00"), png)));
}

}  // namespace
}  // namespace veldrin
