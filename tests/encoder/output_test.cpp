#include <gtest/gtest.h>

#include "encoder/tag_maker.h"
#include "encoder/zlib_wrapper.h"
#include "hex.h"
#include "zlib_test_util.h"

namespace veldrin {
namespace {

using test::Hex;
using test::Inflate;
using test::SameBytes;
using test::StockCompress;

const Bytes kHeader = Hex("00 57 53 09 00 00 00 00");
const Bytes kPrologue =
    Hex("80 00 01 57 C0 00 00 FA 00 00 0F 01 00 44 11 08 00 00 00 43 02 FF FF FF"
        "BF 15 0F 00 00 00 01 00 E3 82 B7 E3 83 BC E3 83 B3 20 31 00 00");

Bytes Assemble(const Bytes& pContents, std::int32_t pFlag) {
    return TagMaker::Instance().GetOutputData(kHeader, pContents, pFlag);
}

TEST(GetOutputData, EmptyMoviePlainIs57Bytes) {
    ASSERT_EQ(kPrologue.size(), 45u);
    Bytes expected = Hex("46 57 53 09 39 00 00 00");
    expected.insert(expected.end(), kPrologue.begin(), kPrologue.end());
    const Bytes closing = Hex("40 00 00 00");
    expected.insert(expected.end(), closing.begin(), closing.end());
    EXPECT_TRUE(SameBytes(Assemble(kPrologue, 0), expected));
}

TEST(GetOutputData, CompressedKeepsUncompressedLengthAndInflatesToBody) {
    for (std::int32_t flag : {1, 2, -1}) {
        const Bytes out = Assemble(kPrologue, flag);
        EXPECT_TRUE(SameBytes(Bytes(out.begin(), out.begin() + 8), Hex("43 57 53 09 39 00 00 00"))) << flag;
        Bytes body = kPrologue;
        body.insert(body.end(), {0x40, 0x00, 0x00, 0x00});
        EXPECT_TRUE(SameBytes(Inflate(out, 8), body)) << flag;
        EXPECT_EQ(out, Assemble(kPrologue, 1)) << "every non-zero flag compresses alike";
    }
}

TEST(GetOutputData, EmptyContentsGiveClosingTagsOnly) {
    EXPECT_TRUE(SameBytes(Assemble({}, 0), Hex("46 57 53 09 0C 00 00 00 40 00 00 00")));
}

TEST(GetOutputData, InputsUnchangedAndRepeatable) {
    const Bytes header = kHeader;
    const Bytes contents = kPrologue;
    const Bytes first = TagMaker::Instance().GetOutputData(header, contents, 1);
    EXPECT_EQ(header, kHeader);
    EXPECT_EQ(contents, kPrologue);
    EXPECT_EQ(first, TagMaker::Instance().GetOutputData(header, contents, 1));
}

TEST(GetOutputData, FurtherHeaderBytesAreKept) {
    const Bytes header = Hex("00 57 53 09 00 00 00 00 AB");
    const Bytes out = TagMaker::Instance().GetOutputData(header, Hex("01"), 0);
    EXPECT_TRUE(SameBytes(out, Hex("46 57 53 09 0E 00 00 00 AB 01 40 00 00 00")));
}

}  // namespace
}  // namespace veldrin

namespace veldrin {
namespace {

// A buffer in one go, and the stream fed in two pieces, must be byte for
// byte the one-shot compress() of the pieces joined, whatever the sizes
// (block boundaries included).
TEST(ZlibWrapper, OneGoAndTwoPiecesGiveTheOneShotStream) {
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (std::size_t size : {0u, 1u, 100u, 65536u, 300000u, 3000000u}) {
        Bytes data(size);
        for (std::size_t i = 0; i < size; ++i) {
            data[i] = static_cast<std::uint8_t>(i % 7 == 0 ? next() >> 24 : i / 100);  // partly compressible
        }
        const Bytes tail = {0x40, 0x00, 0x00, 0x00};
        Bytes joined = data;
        joined.insert(joined.end(), tail.begin(), tail.end());
        Bytes oneGo;
        ZlibWrapper::Instance().AppendCompressed(joined, oneGo);
        ZlibStream stream({});
        stream.Append(data);
        const Bytes twoPieces = std::move(stream).Finish(tail);
        const Bytes stock = StockCompress(joined);
        EXPECT_EQ(oneGo, stock) << size;
        EXPECT_EQ(twoPieces, stock) << size;
    }
}

}  // namespace
}  // namespace veldrin

namespace veldrin {
namespace {

// Partly compressible, partly random bytes: long matches, literals and
// stretches that do not shrink, like a movie of JPEG data and alpha planes.
Bytes MixedBytes(std::size_t pSize, std::uint32_t pSeed) {
    Bytes data(pSize);
    for (std::size_t i = 0; i < pSize; ++i) {
        pSeed = pSeed * 1103515245u + 12345u;
        data[i] = static_cast<std::uint8_t>((i / 4096) % 3 == 0 ? pSeed >> 24 : i / 100 + (i % 7 == 0));
    }
    return data;
}

struct Chunking {
    const char* Name;
    std::size_t Size;
    std::vector<std::size_t> Pieces;  // repeated until the data runs out; 0 feeds an empty piece
};

class ZlibStreamChunks : public ::testing::TestWithParam<Chunking> {};

// However the input is split, the stream is the one-shot stream of the
// pieces joined, after the prefix.
TEST_P(ZlibStreamChunks, GiveTheOneShotStream) {
    const Chunking& chunking = GetParam();
    const Bytes data = MixedBytes(chunking.Size, 99);
    const Bytes last = {0x40, 0x00, 0x00, 0x00};
    ZlibStream stream(kHeader);
    std::size_t at = 0;
    for (std::size_t k = 0; at < data.size(); ++k) {
        const std::size_t piece = std::min(chunking.Pieces[k % chunking.Pieces.size()], data.size() - at);
        stream.Append(std::span(data).subspan(at, piece));
        at += piece;
    }
    EXPECT_EQ(stream.InputSize(), data.size());
    const Bytes streamed = std::move(stream).Finish(last);

    Bytes expected = kHeader;
    Bytes joined = data;
    joined.insert(joined.end(), last.begin(), last.end());
    const Bytes stock = StockCompress(joined);
    expected.insert(expected.end(), stock.begin(), stock.end());
    EXPECT_TRUE(SameBytes(streamed, expected));
    EXPECT_TRUE(SameBytes(Inflate(streamed, kHeader.size()), joined));
}

INSTANTIATE_TEST_SUITE_P(Pieces, ZlibStreamChunks,
                         ::testing::Values(Chunking{"Nothing", 0, {1}}, Chunking{"OneByteAtATime", 20000, {1}},
                                           Chunking{"EmptyPiecesBetween", 50000, {0, 777, 0, 3}},
                                           Chunking{"UnevenSmall", 300000, {1, 5000, 17, 65536, 3}},
                                           Chunking{"PiecesLargerThanTheWindow", 3000000, {40000, 250000, 1000000}},
                                           Chunking{"OnePiece", 3000000, {3000000}}),
                         [](const auto& pInfo) { return std::string(pInfo.param.Name); });

// A movie whose contents were compressed on the way is the very file built
// from the two lists at the end: signature, length, and stock zlib's stream.
TEST(GetOutputData, FromARunningStreamIsTheOneShotFile) {
    for (std::size_t images : {0u, 1u, 40u}) {
        Bytes contents = kPrologue;
        ZlibStream stream(kHeader);
        stream.Append(kPrologue);
        for (std::size_t i = 0; i < images; ++i) {
            const Bytes symbol = MixedBytes(30000 + 977 * i, static_cast<std::uint32_t>(i));
            contents.insert(contents.end(), symbol.begin(), symbol.end());
            stream.Append(symbol);
        }
        const Bytes streamed = TagMaker::Instance().GetOutputData(std::move(stream));
        EXPECT_TRUE(SameBytes(streamed, Assemble(contents, 1))) << images << " images";
        contents.insert(contents.end(), {0x40, 0x00, 0x00, 0x00});
        EXPECT_TRUE(SameBytes(Bytes(streamed.begin() + 8, streamed.end()), StockCompress(contents)))
            << images << " images";
    }
}

// A stream whose input is known takes one buffer and never outgrows it: a
// reallocation on the last bytes would copy the whole movie (and double it).
TEST(GetOutputData, CompressedFileStaysInItsFirstBuffer) {
    for (std::size_t size : {0u, 45u, 100000u, 3000000u}) {
        const Bytes contents = MixedBytes(size, 7);
        const Bytes file = Assemble(contents, 1);
        EXPECT_LE(file.capacity(), kHeader.size() + compressBound(static_cast<uLong>(size + 4))) << size;
    }
}

// Plain contents moved in become the file itself: same bytes as the copy.
TEST(GetOutputData, PlainFromMovedContentsIsTheSameFile) {
    for (const Bytes& contents : {Bytes{}, kPrologue, MixedBytes(100000, 5)}) {
        const Bytes copied = Assemble(contents, 0);
        Bytes moved = contents;
        EXPECT_TRUE(SameBytes(TagMaker::Instance().GetOutputData(kHeader, std::move(moved)), copied));
    }
    const Bytes header = Hex("00 57 53 09 00 00 00 00 AB");
    EXPECT_TRUE(SameBytes(TagMaker::Instance().GetOutputData(header, Hex("01")),
                          Hex("46 57 53 09 0E 00 00 00 AB 01 40 00 00 00")));
}

TEST(GetOutputData, FromARunningStreamEmptyMovie) {
    ZlibStream stream(kHeader);
    stream.Append(kPrologue);
    const Bytes out = TagMaker::Instance().GetOutputData(std::move(stream));
    EXPECT_TRUE(SameBytes(Bytes(out.begin(), out.begin() + 8), Hex("43 57 53 09 39 00 00 00")));
}

}  // namespace
}  // namespace veldrin
