/*
 * Checks that EncodePng picks the smallest exact PNG form for each kind of image and that
 * everything it writes decodes back to the same pixels. It also checks that PlainPngBytes hands a
 * file's own bytes back only when they already decode to the given pixels. Pattern builds images
 * with a chosen number of colours, and DepthAndType and ChunkTypes read the written bytes
 * directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/stop.h"
#include "imaging_helpers.h"

namespace veldrin {
namespace {

using test::Bytes;
using test::Corpus;
using test::DecodeFile;

// IHDR's bit depth and colour type.
std::pair<int, int> DepthAndType(const Bytes& pPng) { return {pPng[24], pPng[25]}; }

// Walks the chunks after the 8-byte signature. Each chunk is a big-endian length, a 4-byte type,
// the data and a 4-byte CRC, hence the step of length + 12. The walk stops once fewer than 12
// bytes remain.
std::vector<std::string> ChunkTypes(const Bytes& pPng) {
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 12 <= pPng.size();) {
        const std::size_t length = std::size_t{pPng[at]} << 24 | std::size_t{pPng[at + 1]} << 16 |
                                   std::size_t{pPng[at + 2]} << 8 | pPng[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(&pPng[at + 4]), 4);
        at += length + 12;
    }
    return types;
}

RgbaImage Pattern(std::uint32_t pWidth, std::uint32_t pHeight, unsigned pColours, bool pGrey, bool pAlpha) {
    RgbaImage image{pWidth, pHeight, {}};
    for (std::uint32_t i = 0; i < pWidth * pHeight; ++i) {
        // Mixing in the row through i / pWidth varies the colour sequence row to row, and the
        // modulus caps the number of distinct colours at pColours.
        const unsigned v = (i * 7919u + i / pWidth * 31u) % pColours;
        // Spreads v over 0..255; with two colours, v = 1 gives 255 and v = 0 gives 0. The guard
        // avoids dividing by zero when there is a single colour.
        const auto c = static_cast<std::uint8_t>(v * 255 / (pColours > 1 ? pColours - 1 : 1));
        const auto g = pGrey ? c : static_cast<std::uint8_t>(255 - c);
        // Grey images repeat c in all three channels; colour images vary green and blue
        // separately. Alpha is 255 unless pAlpha, and in that case v * 13 keeps it varying.
        image.Pixels.insert(image.Pixels.end(), {c, g, pGrey ? c : static_cast<std::uint8_t>(v * 37),
                                                 pAlpha ? static_cast<std::uint8_t>(v * 13) : std::uint8_t{255}});
    }
    return image;
}

// Every form libpng is asked for decodes back to the very pixels.
TEST(EncodePng, SmallestExactFormForEachKindOfImage) {
    const struct {
        const char* Name;
        RgbaImage Image;
        int Depth;
        int Type;
    } cases[] = {
        {"two colours: 1-bit palette", Pattern(13, 7, 2, false, false), 1, 3},
        {"four colours with alpha: 2-bit palette", Pattern(9, 9, 4, false, true), 2, 3},
        {"sixteen colours: 4-bit palette", Pattern(33, 5, 16, false, false), 4, 3},
        {"200 colours with alpha: 8-bit palette", Pattern(40, 40, 200, false, true), 8, 3},
        {"opaque grey", Pattern(50, 50, 256, true, false), 8, 0},
        {"opaque colour", Pattern(64, 64, 300, false, false), 8, 2},
        {"colour with alpha", Pattern(64, 64, 300, false, true), 8, 6},
        {"a photo", DecodeFile(Corpus("jpeg/hopper.jpg")), 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes png = EncodePng(c.Image, "x.png");
        EXPECT_EQ(DepthAndType(png), std::make_pair(c.Depth, c.Type));
        const RgbaImage back = DecodeImage(png, "x.png");
        EXPECT_EQ(back.Width, c.Image.Width);
        EXPECT_EQ(back.Height, c.Image.Height);
        // The comparison is byte for byte, so any lossy form chosen by the encoder would fail
        // here.
        EXPECT_TRUE(back.Pixels == c.Image.Pixels);
    }
}

TEST(EncodePng, CorpusRoundTripsExactly) {
    for (const std::string& file :
         test::CorpusFiles("pngsuite", ".png", [](const std::string& pName) { return pName[0] != 'x'; })) {
        const RgbaImage source = DecodeFile(Corpus("pngsuite/" + file));
        EXPECT_TRUE(DecodeImage(EncodePng(source, file), file).Pixels == source.Pixels) << file;
    }
}

TEST(EncodePng, RefusesAnInconsistentImage) {
    // A 2x2 RGBA image needs 16 bytes, and only 12 are given.
    RgbaImage image{2, 2, Bytes(12, 0)};
    EXPECT_THROW(EncodePng(image, "x.png"), Error);
    EXPECT_THROW(EncodePng(RgbaImage{}, "x.png"), Error);
}

TEST(EncodePng, StopsWhenAsked) {
    std::stop_source stop;
    // The stop is requested before the call, so the encoder must check the token before finishing.
    stop.request_stop();
    EXPECT_THROW(EncodePng(Pattern(8, 8, 2, false, false), "x.png", stop.get_token()), Stopped);
}

// The file's own bytes go when nothing in it changes what its colour means.
TEST(PlainPngBytes, KeptOnlyWhenTheColourNeedsNoChange) {
    const struct {
        const char* File;
        bool Kept;
        // Consecutive duplicates are removed before comparing, so several IDAT chunks count as
        // one.
        std::vector<std::string> Chunks;  // when kept (IDATs shown once)
    } cases[] = {
        {"f00n2c08.png", true, {"IHDR", "IDAT", "IEND"}},
        {"f02n0g08.png", true, {"IHDR", "IDAT", "IEND"}},
        {"exif2c08.png", true, {"IHDR", "IDAT", "IEND"}},  // eXIf dropped
        {"basn6a08.png", false, {}},                       // gAMA
        {"basn2c16.png", false, {}},                       // 16-bit
        {"basi2c08.png", false, {}},                       // interlaced
        {"tbrn2c08.png", false, {}},                       // colour-key tRNS
        {"g03n2c08.png", false, {}},                       // gAMA that changes colour
        {"ccwn2c08.png", false, {}},                       // cHRM
        {"basn3p04.png", false, {}},                       // 4-bit palette
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const Bytes file = ReadFileBytes(Corpus(std::string("pngsuite/") + c.File));
        const std::optional<Bytes> kept = PlainPngBytes(file, DecodeImage(file, c.File));
        ASSERT_EQ(kept.has_value(), c.Kept);
        if (kept) {
            std::vector<std::string> chunks = ChunkTypes(*kept);
            chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
            EXPECT_EQ(chunks, c.Chunks);
            // The kept bytes must decode to the same pixels as the original file.
            EXPECT_TRUE(DecodeImage(*kept, c.File).Pixels == DecodeImage(file, c.File).Pixels);
        }
    }
}

TEST(PlainPngBytes, PaletteWithTransparencyIsKeptWhole) {
    const Bytes png = EncodePng(Pattern(40, 40, 200, false, true), "p.png");
    const std::optional<Bytes> kept = PlainPngBytes(png, DecodeImage(png, "p.png"));
    ASSERT_TRUE(kept.has_value());
    // The encoder's own palette output, with transparency, is handed back unchanged, byte for
    // byte.
    EXPECT_EQ(*kept, png);
}

// Bytes that decode to other pixels than those given are never kept.
TEST(PlainPngBytes, OtherPixelsOrBrokenFilesAreNotKept) {
    const Bytes file = ReadFileBytes(Corpus("pngsuite/f00n2c08.png"));
    RgbaImage other = DecodeImage(file, "f.png");
    // Flipping the low bit of byte 5, the second pixel's green, makes the pixels differ from what
    // the file decodes to.
    other.Pixels[5] ^= 1;
    EXPECT_FALSE(PlainPngBytes(file, other).has_value());
    const Bytes cut(file.begin(), file.end() - 20);
    EXPECT_FALSE(PlainPngBytes(cut, DecodeImage(file, "f.png")).has_value());
    // Forty zero bytes are not a PNG, so nothing is kept.
    EXPECT_FALSE(PlainPngBytes(Bytes(40, 0), other).has_value());
}

}  // namespace
}  // namespace veldrin
