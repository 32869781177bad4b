/*
 * Drives AddImages over real corpus images into a Packer and checks that the result does not
 * depend on the job count. The bytes must match a one-job run and the one-shot zlib stream.
 * Progress reports must arrive in list order, and both a false from the callback and a failing
 * image must stop at the same place. The recorded SymbolFacts must match the tags written.
 * FillingSink is a sink that runs out of room, after which the packer refuses to finish.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "base/error.h"
#include "hex.h"
#include "packer/pipeline.h"
#include "png_writer.h"
#include "swf_tags.h"
#include "test_files.h"
#include "zlib_test_util.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// Real images of several formats and sizes from the conformance corpus.
std::vector<ImageEntry> CorpusEntries() {
    // Eleven files across PNG, JPEG and GIF, all with the same instance name; the order matters
    // because a later test inserts bad entries at fixed indexes.
    std::vector<ImageEntry> entries;
    for (const char* name :
         {"pngsuite/basn6a08.png", "pngsuite/basi3p08.png", "jpeg/hopper.jpg", "gif/transparent.gif",
          "pngsuite/basn0g16.png", "pngsuite/tbwn3p08.png", "jpeg/hopper_gray.jpg", "pngsuite/basi4a16.png",
          "gif/hopper.gif", "pngsuite/s01n3p01.png", "pngsuite/z09n2c08.png"}) {
        entries.push_back({Corpus(name), u"img"});
    }
    return entries;
}

// Quality is 70 and the callback never stops, so the whole list is added; the size FinishStream
// returns must be exactly what reached the sink.
Bytes Pack(const std::vector<ImageEntry>& pEntries, unsigned pJobs, bool pCompress) {
    MemorySink sink;
    Packer packer(pCompress, 70, sink);
    EXPECT_TRUE(AddImages(packer, pEntries, pJobs, [](std::size_t) { return true; }));
    const std::uint64_t size = packer.FinishStream();
    EXPECT_EQ(size, sink.Contents().size()) << "the size of the file the sink took";
    return std::move(sink).Take();
}

// Takes a movie as a file system that fills up would.
class FillingSink : public MemorySink {
public:
    explicit FillingSink(std::size_t pRoom) : m_iRoom(pRoom) {}
    // A whole append is refused once it would go past m_iRoom bytes, so the sink keeps only
    // complete appends; the error message reads like a file system's.
    void Append(std::span<const std::uint8_t> pBytes) override {
        if (Contents().size() + pBytes.size() > m_iRoom) {
            throw Error("sink: cannot write: File too large");
        }
        MemorySink::Append(pBytes);
    }

private:
    std::size_t m_iRoom;
};

// The compressed movie is the plain one with its body in one zlib stream,
// the stream stock zlib makes of the whole body in one go, however many
// jobs prepared the images and however deflate's output left on the way.
TEST(AddImages, CompressedMovieIsThePlainOneInOneStream) {
    const std::vector<ImageEntry> entries = CorpusEntries();
    const Bytes plain = Pack(entries, 1, false);
    Bytes header = Hex("43 57 53 09");
    // Bytes 4 to 7 of the plain file hold the uncompressed length, which the compressed file must
    // carry unchanged.
    header.insert(header.end(), plain.begin() + 4, plain.begin() + 8);
    const Bytes stock = StockCompress(Bytes(plain.begin() + 8, plain.end()));
    for (unsigned jobs : {1u, 2u, 8u}) {
        MemorySink sink;
        Packer packer(true, 70, sink);
        EXPECT_TRUE(AddImages(packer, entries, jobs, [](std::size_t) { return true; }));
        EXPECT_EQ(packer.FinishStream(), 8 + stock.size());
        const Bytes& file = sink.Contents();
        ASSERT_EQ(file.size(), 8 + stock.size()) << jobs << " jobs";
        EXPECT_TRUE(SameBytes(Bytes(file.begin(), file.begin() + 8), header)) << "signature and uncompressed length";
        EXPECT_TRUE(SameBytes(Bytes(file.begin() + 8, file.end()), stock)) << jobs << " jobs";
        // A stream can be finished only once.
        EXPECT_THROW(packer.FinishStream(), std::logic_error);
    }
    MemorySink sink;
    Packer packer(false, 70, sink);
    EXPECT_TRUE(AddImages(packer, entries, 2, [](std::size_t) { return true; }));
    // Before FinishStream the plain sink already holds everything but the four closing bytes, so
    // symbols are written as they are added rather than at the end.
    EXPECT_EQ(sink.Contents().size() + 4, plain.size()) << "all but the closing tags written as they came";
}

// Compressed output leaves deflate as the input comes, not at the end.
TEST(Packer, StreamedCompressionWritesAsItGoes) {
    MemorySink sink;
    Packer packer(true, 80, sink);
    Bytes noise(1 << 20);
    std::uint32_t state = 1;
    for (int symbol = 0; symbol < 8; ++symbol) {
        for (std::uint8_t& byte : noise) {
            // This takes the top byte of a linear congruential generator whose state carries
            // across symbols, so each megabyte differs and hardly compresses.
            state = state * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(state >> 24);
        }
        packer.AppendImageSymbol(noise);
    }
    // Eight megabytes of noise barely shrink, so more than 7 MiB in the sink before FinishStream
    // shows that deflate's output was passed on as it came.
    EXPECT_GT(sink.Contents().size(), std::size_t{7} << 20) << "the compressed movie waited in memory";
    packer.FinishStream();
    const Bytes& file = sink.Contents();
    EXPECT_EQ(file[0], 'C');
    const std::uint32_t length = Le(file, 4, 4);
    // 8 header + 45 prologue + 8 MiB of symbols + 4 closing bytes = 8388665.
    EXPECT_EQ(length, 8u + 45u + 8u * (1u << 20) + 4u);
}

// A sink that fails part-way ends the job: nothing more can be appended or finished.
TEST(Packer, AFailingSinkSpendsTheJob) {
    for (unsigned jobs : {1u, 3u}) {
        // 300 bytes hold the 53-byte header and prologue but not the whole corpus, so some append
        // throws.
        FillingSink sink(300);
        Packer packer(false, 70, sink);
        EXPECT_THROW(AddImages(packer, CorpusEntries(), jobs, [](std::size_t) { return true; }), Error);
        // After that failure the packer cannot finish, whether one job or three prepared the
        // images.
        EXPECT_THROW(packer.FinishStream(), std::logic_error);
    }
}

TEST(AddImages, SameBytesWhateverTheNumberOfJobs) {
    const std::vector<ImageEntry> entries = CorpusEntries();
    for (bool compress : {false, true}) {
        const Bytes one = Pack(entries, 1, compress);
        // A job count of 0 is included with the others and must also give identical bytes.
        for (unsigned jobs : {2u, 3u, 8u, 0u}) {
            EXPECT_EQ(Pack(entries, jobs, compress), one) << jobs << " jobs, compress " << compress;
        }
    }
}

TEST(AddImages, ReportsEachImageInOrderAndStopsWhenAsked) {
    const std::vector<ImageEntry> entries = CorpusEntries();
    for (unsigned jobs : {1u, 4u}) {
        MemorySink sink;
        Packer packer(false, 80, sink);
        std::vector<std::size_t> done;
        const bool completed = AddImages(packer, entries, jobs, [&](std::size_t pDone) {
            done.push_back(pDone);
            // Returning false on the third report stops the run, and AddImages then returns false.
            return pDone < 3;
        });
        EXPECT_FALSE(completed);
        EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3}));
        // Each added image takes three ids and one depth: 1 + 3 * 3 = 10 and 1 + 3 = 4. With four
        // jobs too, images prepared ahead are not appended.
        EXPECT_EQ(packer.Count(), 10);
        EXPECT_EQ(packer.Depth(), 4);
    }
}

TEST(AddImages, FirstFailureInListOrderLeavesTheImagesBefore) {
    TempDir dir;
    WriteFile(dir / "bad.png", {'n', 'o', 'p', 'e'});
    std::vector<ImageEntry> entries = CorpusEntries();
    // bad.png lands at index 5, and missing.png, inserted after it, at index 8. Both must fail,
    // but bad.png comes first in the list.
    entries.insert(entries.begin() + 5, {dir / "bad.png", u"bad"});
    entries.insert(entries.begin() + 8, {dir / "missing.png", u"missing"});
    MemorySink sequentialSink;
    Packer sequential(false, 80, sequentialSink);
    // The reference movie holds the five good images before bad.png, added one by one.
    for (std::size_t i = 0; i < 5; ++i) {
        sequential.AddImageWithAlpha(entries[i].FileName, entries[i].InstanceName);
    }
    for (unsigned jobs : {1u, 2u, 4u}) {
        MemorySink sink;
        Packer packer(false, 80, sink);
        std::size_t reported = 0;
        try {
            AddImages(packer, entries, jobs, [&](std::size_t pDone) {
                reported = pDone;
                return true;
            });
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // With several jobs missing.png may fail first in time, yet the reported error must
            // name bad.png.
            EXPECT_NE(std::string(e.what()).find("bad.png"), std::string::npos) << e.what();
        }
        EXPECT_EQ(reported, 5u);
        EXPECT_EQ(sink.Contents(), sequentialSink.Contents()) << jobs << " jobs";
        // Five images were added: 1 + 5 * 3 = 16.
        EXPECT_EQ(packer.Count(), 16);
        EXPECT_EQ(packer.Symbols().size(), 5u) << "the failed image left no facts";
    }
}

// The facts each symbol carries are those of its tags in the movie, however
// many threads prepared them.
TEST(AddImages, RecordsWhatEachImageBecame) {
    const std::vector<ImageEntry> entries = {{Corpus("pngsuite/basn6a08.png"), u"a"},
                                             {Corpus("jpeg/hopper.jpg"), u"b"},
                                             {Corpus("gif/transparent.gif"), u"c"}};
    // The width and height of each entry in order, as SymbolFacts must record them.
    const std::uint32_t sizes[][2] = {{32, 32}, {128, 128}, {200, 150}};
    for (unsigned jobs : {1u, 3u}) {
        MemorySink sink;
        Packer packer(true, 80, sink);
        ASSERT_TRUE(AddImages(packer, entries, jobs, [](std::size_t) { return true; }));
        packer.FinishStream();
        const std::vector<SymbolFacts>& facts = packer.Symbols();
        ASSERT_EQ(facts.size(), 3u) << "the facts outlive the finished job";
        // Inflate from offset 8, then split the tags that follow the 45-byte prologue.
        const std::vector<Tag> tags = SplitTags(Inflate(sink.Contents(), 8), 45);
        ASSERT_EQ(tags.size(), 12u + 2u) << "the symbols, then ShowFrame and End";
        for (std::size_t k = 0; k < 3; ++k) {
            // Ids advance by three per image and depths by one, so image 2 has bitmap id 7 and
            // depth 3.
            EXPECT_EQ(facts[k].BitmapId, 1 + 3 * k) << jobs << " jobs, image " << k;
            EXPECT_EQ(facts[k].Depth, 1 + k);
            EXPECT_EQ(facts[k].Width, sizes[k][0]);
            EXPECT_EQ(facts[k].Height, sizes[k][1]);
            // The PNG, the JPEG and the GIF all become this one bitmap tag.
            EXPECT_EQ(facts[k].BitmapTag, TagCode::DefineBitsJPEG3);
            // Each image's four tags start with its bitmap tag, counted as 6 bytes of long header
            // plus its body.
            EXPECT_EQ(facts[k].BitmapBytes, 6 + tags[4 * k].Body.size());
            std::size_t symbol = 0;
            for (std::size_t t = 4 * k; t < 4 * k + 4; ++t) {
                symbol += 6 + tags[t].Body.size();  // all four have the long header
            }
            EXPECT_EQ(facts[k].SymbolBytes, symbol);
        }
    }
}

}  // namespace
}  // namespace veldrin
