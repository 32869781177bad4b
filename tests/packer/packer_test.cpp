/*
 * Checks the movie that Packer writes through a MemorySink. It covers the header placeholder and
 * prologue made at construction, the finished plain and compressed bytes with their length field,
 * and the class tags placed before the closing tags. It also checks MemorySink's overwrite bounds
 * and the id arithmetic of ImageIdsAt and RoomForImages, which keeps image ids within 16 bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "hex.h"
#include "packer/image_ids.h"
#include "packer/movie_sink.h"
#include "packer/packer.h"
#include "swf_tags.h"
#include "zlib_test_util.h"

namespace veldrin {
namespace {

using test::Hex;
using test::Inflate;
using test::Le;
using test::SameBytes;
using test::StockCompress;

// Every Packer writes these bytes right after the 8-byte header; the other tests count them as 45
// bytes.
const char* const kPrologue =
    "80 00 01 57 C0 00 00 FA 00 00 0F 01 00 44 11 08 00 00 00 43 02 FF FF FF"
    "BF 15 0F 00 00 00 01 00 E3 82 B7 E3 83 BC E3 83 B3 20 31 00 00";

// Before any image is added, the next id and the next depth both start at 1, matching the first
// ImageIds case {1, 1, 0}.
TEST(Packer, ConstructionBuildsThePrologue) {
    MemorySink sink;
    const Packer packer(false, 80, sink);
    EXPECT_EQ(packer.Count(), 1);
    EXPECT_EQ(packer.Depth(), 1);
    // The header goes first as a placeholder, the prologue after it.
    EXPECT_TRUE(SameBytes(sink.Contents(), Hex(std::string("00 57 53 09 00 00 00 00") + kPrologue)));
    MemorySink other;
    EXPECT_EQ(Packer(true, -7, other).JpegQuality(), -7);  // stored as given
}

TEST(Packer, EmptyMovie) {
    // The finished file is header, prologue and four closing bytes: 8 + 45 + 4 = 57. FinishStream
    // writes that total into the length field in place of the placeholder's zeros.
    Bytes plain = Hex("46 57 53 09 39 00 00 00");
    const Bytes rest = Hex(std::string(kPrologue) + "40 00 00 00");
    plain.insert(plain.end(), rest.begin(), rest.end());
    MemorySink plainSink;
    Packer(false, 80, plainSink).FinishStream();
    EXPECT_TRUE(SameBytes(plainSink.Contents(), plain));

    MemorySink compressedSink;
    Packer(true, 80, compressedSink).FinishStream();
    const Bytes& compressed = compressedSink.Contents();
    // With compression the first 8 bytes stay uncompressed and carry the same uncompressed length;
    // only the bytes after them inflate back to the plain body.
    EXPECT_TRUE(SameBytes(Bytes(compressed.begin(), compressed.begin() + 8), Hex("43 57 53 09 39 00 00 00")));
    EXPECT_TRUE(SameBytes(Inflate(compressed, 8), Bytes(plain.begin() + 8, plain.end())));
}

// What a size estimate adds to the symbols' bytes is the empty movie.
TEST(Packer, FixedBytesAreTheEmptyMoviesSize) {
    EXPECT_EQ(kMovieFixedBytes, 57u);
    for (const bool compress : {false, true}) {
        MemorySink empty;
        Packer(compress, 80, empty).FinishStream();
        // The length at offset 4 counts uncompressed bytes in both modes, so symbols simply add
        // their sizes: 57 + 1000 + 20 = 1077.
        EXPECT_EQ(Le(empty.Contents(), 4, 4), kMovieFixedBytes) << "compress " << compress;
        MemorySink sink;
        Packer packer(compress, 80, sink);
        packer.AppendImageSymbol(Bytes(1000, 0xAB));
        packer.AppendImageSymbol(Bytes(20, 0xCD));
        packer.FinishStream();
        EXPECT_EQ(Le(sink.Contents(), 4, 4), kMovieFixedBytes + 1000 + 20) << "compress " << compress;
    }
    MemorySink plain;
    Packer(false, 80, plain).FinishStream();
    // Without compression the file's size equals its length field.
    EXPECT_EQ(plain.Contents().size(), kMovieFixedBytes);
}

// A movie compressed on the way is the plain one's body in stock zlib's
// one-shot stream, after the header with the uncompressed length.
TEST(Packer, CompressedOnTheWayIsTheOneShotFile) {
    for (std::size_t images : {0u, 1u, 40u}) {
        Bytes body = Hex(kPrologue);
        MemorySink sink;
        Packer packer(true, 80, sink);
        for (std::size_t i = 0; i < images; ++i) {
            // Sizes grow by 977 and each symbol has its own seed, so with 40 images the last
            // symbol is 30000 + 977 * 39 = 68103 bytes.
            const Bytes symbol = test::MixedBytes(30000 + 977 * i, static_cast<std::uint32_t>(i));
            body.insert(body.end(), symbol.begin(), symbol.end());
            packer.AppendImageSymbol(symbol);
        }
        packer.FinishStream();
        body.insert(body.end(), {0x40, 0x00, 0x00, 0x00});
        const Bytes& file = sink.Contents();
        Bytes header = Hex("43 57 53 09");
        for (const int shift : {0, 8, 16, 24}) {
            // The length is little-endian, lowest byte first, and 8 + body.size() counts the
            // header itself.
            header.push_back(static_cast<std::uint8_t>((8 + body.size()) >> shift));  // the uncompressed length
        }
        EXPECT_TRUE(SameBytes(Bytes(file.begin(), file.begin() + 8), header)) << images << " images";
        // Byte equality with the one-shot stream means that feeding deflate piece by piece must
        // not change its output.
        EXPECT_TRUE(SameBytes(Bytes(file.begin() + 8, file.end()), StockCompress(body))) << images << " images";
    }
}

// What a file would do with a movie, and nothing more: an overwrite never
// makes the file longer.
TEST(MemorySink, KeepsTheBytesInOrderAndOverwritesOnlyWhatItHas) {
    MemorySink sink;
    sink.Append(Hex("01 02 03"));
    sink.Append(Hex("04"));
    sink.Overwrite(1, Hex("AA BB"));
    // An empty overwrite at offset 4, the current size, is accepted; the same at offset 5 is
    // refused below.
    sink.Overwrite(4, {});
    EXPECT_TRUE(SameBytes(sink.Contents(), Hex("01 AA BB 04")));
    // The two bytes would cover offsets 3 and 4, past the end of the four-byte contents.
    EXPECT_THROW(sink.Overwrite(3, Hex("01 02")), std::logic_error);
    EXPECT_THROW(sink.Overwrite(5, {}), std::logic_error);
    EXPECT_TRUE(SameBytes(std::move(sink).Take(), Hex("01 AA BB 04")));
}

TEST(ImageIds, ThreeConsecutiveIdsAndOneDepthPerImage) {
    struct Case {
        std::int32_t NextId, NextDepth;
        std::size_t Ahead;
        ImageIds Expected;
    };
    // The expected ids are NextId + 3 * Ahead and the two after it, and the depth is NextDepth +
    // Ahead: for {10, 4, 1}, 10 + 3 = 13 and 4 + 1 = 5.
    const Case cases[] = {
        {1, 1, 0, {1, 2, 3, 1}},
        {1, 1, 2, {7, 8, 9, 3}},
        {10, 4, 1, {13, 14, 15, 5}},
        {1, 1, 21844, {65533, 65534, 65535, 21845}},  // the last image of a movie
    };
    for (const Case& c : cases) {
        const ImageIds ids = ImageIdsAt(c.NextId, c.NextDepth, c.Ahead);
        // Only the bitmap id and the depth are set, so Ids() must rebuild the sprite and shape ids
        // from those two alone.
        SymbolFacts facts;
        facts.BitmapId = c.Expected.Bitmap;
        facts.Depth = c.Expected.Depth;
        EXPECT_EQ(facts.Ids().Sprite, c.Expected.Sprite) << "a manifest's ids are the movie's";
        EXPECT_EQ(facts.Ids().Shape, c.Expected.Shape);
        EXPECT_EQ(ids.Bitmap, c.Expected.Bitmap) << c.NextId << " + " << c.Ahead;
        EXPECT_EQ(ids.Shape, c.Expected.Shape) << c.NextId << " + " << c.Ahead;
        EXPECT_EQ(ids.Sprite, c.Expected.Sprite) << c.NextId << " + " << c.Ahead;
        EXPECT_EQ(ids.Depth, c.Expected.Depth) << c.NextId << " + " << c.Ahead;
    }
}

// The last image's sprite must still be a 16-bit id.
TEST(ImageIds, RoomLeftInSixteenBits) {
    // Room is the number of whole triples of ids from nextId up to 65535. From 10 that is 65526 /
    // 3 = 21842; from 65534 only two ids remain, so 0; past 65535 it stays 0.
    const std::pair<std::int32_t, std::size_t> cases[] = {
        {1, 21845}, {10, 21842}, {65533, 1}, {65534, 0}, {65535, 0}, {65536, 0}, {70000, 0},
    };
    for (const auto& [nextId, room] : cases) {
        EXPECT_EQ(RoomForImages(nextId), room) << nextId;
    }
    // 21845 * 3 = 65535, the room left when starting from id 1.
    EXPECT_EQ(kMaxImages, 21845);
}

}  // namespace
}  // namespace veldrin

namespace veldrin {
namespace {

// One class pair per appended image, once, before the movie's end.
TEST(PackerClasses, OnePairPerImageBeforeTheEnd) {
    MemorySink sink;
    Packer packer(false, 80, sink);
    packer.AppendImageSymbol(Bytes{});
    const std::vector<ImageClasses> none;
    // One image was appended, so a list of zero pairs does not match the image count.
    EXPECT_THROW(packer.AppendClasses(none), std::logic_error);
    const std::vector<ImageClasses> one = {{"A", "ABitmapData"}};
    packer.AppendClasses(one);
    packer.FinishStream();
    // Once FinishStream has run, the movie takes no more tags.
    EXPECT_THROW(packer.AppendClasses(one), std::logic_error);
    const Bytes movie = std::move(sink).Take();
    // ClassTags rebuilds the expected bytes from the recorded symbols; they must sit right before
    // the last 4 bytes.
    const Bytes tags = ClassTags(packer.Symbols(), one);
    ASSERT_GT(movie.size(), tags.size() + 4);
    EXPECT_TRUE(std::equal(tags.begin(), tags.end(), movie.end() - 4 - static_cast<long>(tags.size())))
        << "just before ShowFrame and End";
}

TEST(PackerClasses, ScriptNamesUseSlashes) {
    // Only the dots become slashes; a name without a package comes back unchanged.
    EXPECT_EQ(ClassScriptName("com.example.art.Logo"), "com/example/art/Logo");
    EXPECT_EQ(ClassScriptName("Logo"), "Logo");
}

}  // namespace
}  // namespace veldrin
