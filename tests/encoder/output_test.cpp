#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>

#include "base/error.h"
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
struct FinishedHeaderCase {
    const char* Name;
    std::uint64_t Contents;
    std::int32_t CompFlag;
    const char* Expected;
};

// The header written over the template's placeholders once the contents are known.
const FinishedHeaderCase kFinishedHeaders[] = {
    {"EmptyMoviePlain", 45, 0, "46 57 53 09 39 00 00 00"},  // the 57-byte movie: prologue only
    {"EmptyMovieCompressed", 45, 1, "43 57 53 09 39 00 00 00"},
    {"AnyNonZeroFlagCompresses", 45, 2, "43 57 53 09 39 00 00 00"},
    {"NegativeFlagCompresses", 45, -1, "43 57 53 09 39 00 00 00"},
    {"NoContentsClosingTagsOnly", 0, 0, "46 57 53 09 0C 00 00 00"},
    {"LengthLittleEndian", 0x01020304 - 12, 0, "46 57 53 09 04 03 02 01"},
    {"LargestFile", 0xFFFFFFFFu - 12, 1, "43 57 53 09 FF FF FF FF"},
};

class GetFinishedHeaderTable : public ::testing::TestWithParam<FinishedHeaderCase> {};

TEST_P(GetFinishedHeaderTable, SignatureAndUncompressedLength) {
    const FinishedHeaderCase& c = GetParam();
    EXPECT_TRUE(SameBytes(TagMaker::Instance().GetFinishedHeader(c.Contents, c.CompFlag), Hex(c.Expected)));
}

INSTANTIATE_TEST_SUITE_P(Rows, GetFinishedHeaderTable, ::testing::ValuesIn(kFinishedHeaders),
                         [](const auto& pInfo) { return std::string(pInfo.param.Name); });

TEST(GetFinishedHeader, AFilePastFourGibibytesIsRefused) {
    try {
        TagMaker::Instance().GetFinishedHeader(0xFFFFFFFFu - 11, 0);
        ADD_FAILURE() << "a length past 32 bits was accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "the movie would be 4294967296 bytes long; an SWF file holds at most 4 GiB");
    }
}

TEST(GetClosingTags, ShowFrameThenEnd) {
    const std::span<const std::uint8_t> closing = TagMaker::Instance().GetClosingTags();
    EXPECT_TRUE(SameBytes(Bytes(closing.begin(), closing.end()), Hex("40 00 00 00")));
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
    const Bytes data = test::MixedBytes(chunking.Size, 99);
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

// A stream whose input is known takes one buffer and never outgrows it: a
// reallocation on the last bytes would copy all that came before (and double it).
TEST(ZlibStream, KnownInputStaysInItsFirstBuffer) {
    const Bytes last = {0x40, 0x00, 0x00, 0x00};
    for (std::size_t size : {0u, 45u, 100000u, 3000000u}) {
        const Bytes contents = test::MixedBytes(size, 7);
        ZlibStream stream(kHeader, size + last.size());
        stream.Append(contents);
        const Bytes file = std::move(stream).Finish(last);
        EXPECT_LE(file.capacity(), kHeader.size() + compressBound(static_cast<uLong>(size + last.size()))) << size;
    }
}

}  // namespace
}  // namespace veldrin
