/*
 * Tests how the packer turns image files into symbols of four tags each (bitmap, shape, sprite,
 * placement) and how it lays out ids, depths, alpha planes, names and the finished file. The
 * Import fixture writes small PNGs into a temporary directory, and the helpers read tags back out
 * of Packer::Contents() from offset 45 on. The tests use the packer in the order the code needs:
 * add images with AddImageWithAlpha or AppendImageSymbol, then take the file with ToByte. After a
 * move-taken ToByte the packer is spent.
 */
#include <gtest/gtest.h>

#include <utility>

#include "base/error.h"
#include "encoder/tag_maker.h"
#include "hex.h"
#include "imaging/imaging.h"
#include "packer/packer.h"
#include "png_writer.h"
#include "swf_tags.h"
#include "zlib_test_util.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// Pixels as RGBA quadruples.
std::vector<std::uint8_t> Pixels(std::initializer_list<std::array<std::uint8_t, 4>> pList) {
    std::vector<std::uint8_t> out;
    for (const auto& p : pList) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Each test gets its own TempDir, so file names such as "a.png" can repeat across tests without
// clashing.
class Import : public ::testing::Test {
protected:
    std::filesystem::path Png(const std::string& pName, std::uint32_t pW, std::uint32_t pH,
                              const std::vector<std::uint8_t>& pRgba) {
        const auto path = m_dir / pName;
        WriteFile(path, MakePng(pW, pH, pRgba));
        return path;
    }
    std::filesystem::path Opaque(const std::string& pName) {
        // Six pixels, all bytes 0xFF, so every alpha value is 255 and the image counts as fully
        // opaque.
        return Png(pName, 3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0xFF));
    }
    // The four tags of image k in a packer's contents.
    static std::vector<Tag> Symbol(const Packer& pPacker, std::size_t pImage) {
        // Tags begin after the 45-byte prefix of the contents, and each image adds exactly four.
        // Image k therefore owns tags 4k to 4k+3; image 2, for example, owns tags 8 to 11.
        const std::vector<Tag> tags = SplitTags(pPacker.Contents(), 45);
        return {tags.begin() + static_cast<long>(4 * pImage), tags.begin() + static_cast<long>(4 * pImage + 4)};
    }
    static std::vector<std::uint8_t> AlphaOf(const Tag& pBitmap) {
        // The bitmap body holds the id in bytes 0-1, the JPEG length in bytes 2-5, then the JPEG.
        // The deflated alpha plane starts at 6 plus that length.
        return Inflate(pBitmap.Body, 6 + Le(pBitmap.Body, 2, 4));
    }
    TempDir m_dir;
};

// What a cache keeps: one encoding, placed at any position, gives the symbol
// that encoding there from the file gives.
TEST_F(Import, EncodedBitmapAssembledAnywhereIsTheSymbolBuiltThere) {
    const auto path = Png("soft.png", 2, 2, Pixels({{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 1}, {9, 9, 9, 0}}));
    const EncodedBitmap bitmap = EncodeBitmap(path, EncodingOptions{90});
    EXPECT_EQ(bitmap.Width, 2);
    EXPECT_EQ(bitmap.Height, 2);
    // Position 21844 is the last index a movie may hold (21845 images), so the check covers both
    // ends of the range.
    for (const std::size_t position : {std::size_t{0}, std::size_t{1}, std::size_t{21844}}) {
        const ImageIds ids = ImageIdsAt(kFirstId, kFirstDepth, position);
        const ImageSymbol assembled = AssembleImageSymbol(bitmap, u"soft", ids);
        const ImageSymbol built = BuildImageSymbol(path, u"soft", 90, ids);
        EXPECT_TRUE(SameBytes(assembled.Tags, built.Tags)) << position;
        EXPECT_EQ(assembled.Facts.BitmapBytes, built.Facts.BitmapBytes);
        EXPECT_EQ(assembled.Facts.SymbolBytes, assembled.Tags.size());
    }
}

TEST_F(Import, IdsAndDepthsAdvanceOverSeveralImages) {
    Packer packer(false, 80);
    for (int i = 0; i < 3; ++i) {
        packer.AddImageWithAlpha(Opaque("img" + std::to_string(i) + ".png"), u"img");
    }
    // Each image takes three ids (bitmap, shape, sprite) and one depth, both counted from 1. After
    // three images the next id is 1 + 3·3 = 10 and the next depth is 4.
    EXPECT_EQ(packer.Count(), 10);
    EXPECT_EQ(packer.Depth(), 4);
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::vector<Tag> tags = Symbol(packer, k);
        ASSERT_EQ(tags[0].Code, 35);
        ASSERT_EQ(tags[1].Code, 2);
        ASSERT_EQ(tags[2].Code, 39);
        ASSERT_EQ(tags[3].Code, 26);
        // For image k = 2 this gives ids 7, 8 and 9 and depth 3.
        const std::uint32_t c = 3 * k + 1, d = k + 1;
        EXPECT_EQ(Le(tags[0].Body, 0, 2), c);      // bitmap id
        EXPECT_EQ(Le(tags[1].Body, 0, 2), c + 1);  // shape id
        EXPECT_EQ(Le(tags[1].Body, 13, 2), c);     // the fill's bitmap
        EXPECT_EQ(Le(tags[2].Body, 0, 2), c + 2);  // sprite id
        EXPECT_EQ(Le(tags[2].Body, 7, 2), d);      // inner depth
        EXPECT_EQ(Le(tags[2].Body, 9, 2), c + 1);  // the shape inside
        EXPECT_EQ(Le(tags[3].Body, 1, 2), d);      // depth on the stage
        EXPECT_EQ(Le(tags[3].Body, 3, 2), c + 2);  // the sprite
    }
    // Nothing else per image: the file closes with the one ShowFrame.
    EXPECT_EQ(SplitTags(packer.Contents(), 45).size(), 12u);
}

TEST_F(Import, AlphaPlanes) {
    Packer packer(false, 80);
    packer.AddImageWithAlpha(Png("clear.png", 1, 1, Pixels({{10, 20, 30, 0}})), u"clear");
    packer.AddImageWithAlpha(
        Png("ramp.png", 2, 2, Pixels({{255, 0, 0, 0}, {0, 255, 0, 64}, {0, 0, 255, 128}, {9, 9, 9, 255}})), u"ramp");
    packer.AddImageWithAlpha(Opaque("opaque.png"), u"opaque");
    // The alpha plane has one byte per pixel in row order: the 1x1 clear image gives {0}, and the
    // 3x2 opaque one gives six 255s.
    EXPECT_EQ(AlphaOf(Symbol(packer, 0)[0]), Bytes{0});
    EXPECT_EQ(AlphaOf(Symbol(packer, 1)[0]), (Bytes{0, 64, 128, 255}));
    EXPECT_EQ(AlphaOf(Symbol(packer, 2)[0]), Bytes(6, 255));
    // The 1x1 image's shape is one pixel wide and high.
    const Bytes shape = TagMaker::Instance().GetDefineShape(2, 1, 1, 1);
    // Shape id 2 and fill bitmap 1 are the first image's ids. The six bytes before the shape's
    // body are dropped so the comparison covers the body alone.
    EXPECT_EQ(Symbol(packer, 0)[1].Body, Bytes(shape.begin() + 6, shape.end()));
}

TEST_F(Import, ColourIsPremultipliedByAlpha) {
    Packer packer(false, 100);
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 16 * 16; ++i) {
        rgba.insert(rgba.end(), {200, 200, 200, 128});
    }
    packer.AddImageWithAlpha(Png("half.png", 16, 16, rgba), u"half");
    const Tag bitmap = Symbol(packer, 0)[0];
    // The colour is kept as a JPEG inside the bitmap body, so it is decoded from offset 6 for the
    // stored length.
    const std::uint32_t jpegSize = Le(bitmap.Body, 2, 4);
    const RgbaImage colour = DecodeImage(std::span(bitmap.Body).subspan(6, jpegSize), "jpeg");
    ASSERT_EQ(colour.Width, 16u);
    for (int channel = 0; channel < 3; ++channel) {
        // Pixel (8, 8) is at byte 8·16·4 + 8·4. Premultiplying 200 by 128/255 gives about 100, and
        // the tolerance of 3 absorbs JPEG loss.
        EXPECT_NEAR(colour.Pixels[8 * 16 * 4 + 8 * 4 + static_cast<std::size_t>(channel)], 100, 3);
    }
}

TEST_F(Import, NamesPassAsTheyAre) {
    Packer packer(false, 80);
    packer.AddImageWithAlpha(Opaque("a.png"), u"logo");
    packer.AddImageWithAlpha(Opaque("b.png"), u"logo");
    packer.AddImageWithAlpha(Opaque("c.png"), u"");
    packer.AddImageWithAlpha(Opaque("d.png"), std::u16string(u"ab\0cd", 5));
    const auto nameOf = [&](std::size_t k) {
        const Bytes body = Symbol(packer, k)[3].Body;
        // The name runs from offset 6 of the placement body up to its last byte, which is dropped
        // as the terminator.
        return std::string(body.begin() + 6, body.end() - 1);
    };
    EXPECT_EQ(nameOf(0), "logo");
    EXPECT_EQ(nameOf(1), "logo");
    EXPECT_EQ(Le(Symbol(packer, 1)[3].Body, 1, 2), 2u);  // same name, its own depth
    EXPECT_EQ(nameOf(2), "");
    EXPECT_EQ(nameOf(3), "ab");  // up to the first NUL
}

TEST_F(Import, AnyQualityTheWindowCanPassEncodes) {
    // The list includes values below 0 and above 100, and every one must still encode without
    // throwing.
    for (std::int32_t quality : {0, 1, 50, 100, -5, 150}) {
        Packer packer(false, quality);
        EXPECT_NO_THROW(packer.AddImageWithAlpha(Opaque("q.png"), u"q")) << quality;
    }
}

TEST_F(Import, FailureLeavesTheJobAsAfterTheImagesBefore) {
    // The five ASCII bytes make a file that exists but matches none of the accepted image
    // signatures.
    WriteFile(m_dir / "text.png", {'h', 'e', 'l', 'l', 'o'});
    const struct {
        std::string File;
        std::string Message;
    } cases[] = {
        {"text.png", "text.png: not a PNG, JPEG or GIF image"},
        {"missing.png", "missing.png: cannot read"},
    };
    for (const auto& c : cases) {
        Packer packer(true, 80);
        packer.AddImageWithAlpha(Opaque("a.png"), u"a");
        packer.AddImageWithAlpha(Opaque("b.png"), u"b");
        const Bytes before = packer.Contents();
        try {
            packer.AddImageWithAlpha(m_dir / c.File, u"bad");
            ADD_FAILURE() << "no error for " << c.File;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(m_dir.Path().string()), std::string::npos) << "names the path";
        }
        // Two images leave the next id at 7 and the next depth at 3. A failed add must change
        // neither counter nor the contents.
        EXPECT_EQ(packer.Contents(), before);
        EXPECT_EQ(packer.Count(), 7);
        EXPECT_EQ(packer.Depth(), 3);
        packer.AddImageWithAlpha(Opaque("c.png"), u"c");
        const Bytes afresh = packer.ToByte();
        // With compression on, the lvalue ToByte copy must equal the move-taken file. That holds
        // only if nothing from the failed image entered the compressor state.
        EXPECT_EQ(std::move(packer).ToByte(), afresh) << "the failed image left no trace in the running compression";
    }
}

TEST_F(Import, The21846thImageIsRefused) {
    Packer packer(false, 80);
    const Bytes symbol = Symbol(
                             [&] {
                                 Packer one(false, 80);
                                 one.AddImageWithAlpha(Opaque("one.png"), u"x");
                                 return one;
                             }(),
                             0)[0]
                             .Body;  // any bytes do: only the counters matter here
    // The symbol's bytes don't matter: AppendImageSymbol only needs to advance the counters, so
    // filling the movie needs no real encoding.
    EXPECT_EQ(packer.RoomForImages(), static_cast<std::size_t>(kMaxImages));
    for (int i = 0; i < kMaxImages; ++i) {
        packer.AppendImageSymbol(symbol);
    }
    // 21845 images take 3 · 21845 = 65535 ids. Starting from 1, the next id is 65536, which no
    // longer fits in the two-byte id fields.
    EXPECT_EQ(packer.Count(), 65536);
    EXPECT_EQ(packer.RoomForImages(), 0u);
    const std::size_t size = packer.Contents().size();
    try {
        packer.AddImageWithAlpha(Opaque("last.png"), u"last");
        ADD_FAILURE() << "the 21846th image was accepted";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("last.png: a movie holds at most 21845 images"), std::string::npos)
            << e.what();
    }
    // The refusal must happen before anything is appended, so the contents keep their size.
    EXPECT_EQ(packer.Contents().size(), size);
}

// Taken from a finished job, ToByte finishes the compression that ran while
// images were added, or turns the plain contents into the file; either way
// the file is the one built from scratch, and the packing job is spent after it.
TEST_F(Import, TakenFileIsTheFileBuiltAfresh) {
    for (bool compress : {false, true}) {
        Packer packer(compress, 80);
        // An lvalue ToByte leaves the packer usable, so this can serve as the file of a movie with
        // no images.
        const Bytes empty = packer.ToByte();
        packer.AddImageWithAlpha(Opaque("a.png"), u"a");
        packer.AddImageWithAlpha(Opaque("b.png"), u"b");
        const Bytes two = packer.ToByte();
        EXPECT_NE(two, empty);
        EXPECT_EQ(std::move(packer).ToByte(), two) << "compress " << compress;
        // What a packer answers once its file was taken is the point here.
        // NOLINTBEGIN(bugprone-use-after-move)
        EXPECT_TRUE(packer.Contents().empty());
        // After the move-taken ToByte, the spent packer refuses every further use with
        // std::logic_error instead of producing output.
        EXPECT_THROW(std::move(packer).ToByte(), std::logic_error);
        EXPECT_THROW(packer.ToByte(), std::logic_error);
        EXPECT_THROW(packer.AddImageWithAlpha(Opaque("c.png"), u"c"), std::logic_error);
        // NOLINTEND(bugprone-use-after-move)

        Packer nothing(compress, 80);
        EXPECT_EQ(std::move(nothing).ToByte(), empty) << "a movie of no images, compress " << compress;
    }
}

TEST_F(Import, ToByteGrowsByTheSymbol) {
    Packer packer(false, 80);
    const Bytes empty = packer.ToByte();
    packer.AddImageWithAlpha(Opaque("a.png"), u"a");
    const Bytes one = packer.ToByte();
    // The symbol's size is everything in the contents after the 45-byte prefix.
    const std::size_t symbol = packer.Contents().size() - 45;
    EXPECT_EQ(one.size(), empty.size() + symbol);
    // The four-byte field at offset 4 must grow by the symbol's size, from 57 plus symbol bytes.
    EXPECT_EQ(Le(one, 4, 4), 57 + symbol);
}

}  // namespace
}  // namespace veldrin
