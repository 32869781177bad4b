#include <gtest/gtest.h>

#include "encoder/tag_maker.h"
#include "hex.h"
#include "swf_tags.h"
#include "zlib_test_util.h"

namespace veldrin {
namespace {

using test::Hex;
using test::Inflate;
using test::SameBytes;

const TagMaker& Tags() { return TagMaker::Instance(); }

// The exact zlib bytes hold for stock zlib at the default level; a zlib-ng
// build may choose other (equally valid) bytes.
TEST(GetDefineBitsJPEG3, TwentySevenByteExampleStockZlib) {
    const Bytes tag = Tags().GetDefineBitsJPEG3(1, Hex("FF D8 FF D9"), Bytes(6, 0xFF));
    EXPECT_TRUE(SameBytes(tag, Hex("FF 08 15 00 00 00 01 00 04 00 00 00 FF D8 FF D9"
                                   "78 9C FB FF 1F 04 00 14 F1 05 FB")));
}

TEST(GetDefineBitsJPEG3, LayoutAndCompleteAlphaStream) {
    struct Case {
        std::uint16_t Id;
        Bytes Jpeg;
        Bytes Alpha;
        const char* IdBytes;
    };
    const Case cases[] = {
        {1, Hex("FF D8 FF D9"), Bytes(6, 0xFF), "01 00"},
        {258, Hex("FF D8 FF D9 12 34"), Bytes{0, 64, 128, 255}, "02 01"},  // bytes after EOI go in too
        {7, {}, Bytes(1000, 0x80), "07 00"},                               // no JPEG: alpha at offset 12
        {65535, Hex("FF D8"), {}, "FF FF"},
    };
    for (const Case& c : cases) {
        const Bytes tag = Tags().GetDefineBitsJPEG3(c.Id, c.Jpeg, c.Alpha);
        ASSERT_GE(tag.size(), 12u + c.Jpeg.size());
        EXPECT_TRUE(SameBytes(Bytes(tag.begin(), tag.begin() + 2), Hex("FF 08")));  // long form always
        const std::uint32_t length = test::Le(tag, 2, 4);
        EXPECT_EQ(length, tag.size() - 6);
        EXPECT_TRUE(SameBytes(Bytes(tag.begin() + 6, tag.begin() + 8), Hex(c.IdBytes)));
        const std::uint32_t offset = test::Le(tag, 8, 4);
        EXPECT_EQ(offset, c.Jpeg.size());
        EXPECT_EQ(Bytes(tag.begin() + 12, tag.begin() + 12 + static_cast<long>(c.Jpeg.size())), c.Jpeg);
        EXPECT_EQ(Inflate(tag, 12 + c.Jpeg.size()), c.Alpha);
    }
}

// A body encoded without an id, given one later, is the tag built in one go.
TEST(GetBitmapTag, BodyWithItsIdIsTheWholeTag) {
    const struct {
        std::uint16_t Id;
        Bytes Jpeg;
        Bytes Alpha;
    } cases[] = {{1, Hex("FF D8 FF D9"), Bytes(6, 0xFF)}, {65535, {}, Bytes(3000, 0x40)}, {258, Hex("FF D8"), {}}};
    for (const auto& c : cases) {
        const Bytes body = Tags().GetDefineBitsJPEG3Body(c.Jpeg, c.Alpha);
        EXPECT_TRUE(SameBytes(Tags().GetBitmapTag(TagCode::DefineBitsJPEG3, c.Id, body),
                              Tags().GetDefineBitsJPEG3(c.Id, c.Jpeg, c.Alpha)));
    }
}

}  // namespace
}  // namespace veldrin
