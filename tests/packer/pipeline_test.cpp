#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "base/error.h"
#include "packer/pipeline.h"
#include "png_writer.h"
#include "swf_tags.h"
#include "test_files.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// Real images of several formats and sizes from the conformance corpus.
std::vector<ImageEntry> CorpusEntries() {
    std::vector<ImageEntry> entries;
    for (const char* name :
         {"pngsuite/basn6a08.png", "pngsuite/basi3p08.png", "jpeg/hopper.jpg", "gif/transparent.gif",
          "pngsuite/basn0g16.png", "pngsuite/tbwn3p08.png", "jpeg/hopper_gray.jpg", "pngsuite/basi4a16.png",
          "gif/hopper.gif", "pngsuite/s01n3p01.png", "pngsuite/z09n2c08.png"}) {
        entries.push_back({Corpus(name), u"img"});
    }
    return entries;
}

Bytes Pack(const std::vector<ImageEntry>& pEntries, unsigned pJobs, bool pCompress) {
    Packer packer(pCompress, 70);
    EXPECT_TRUE(AddImages(packer, pEntries, pJobs, [](std::size_t) { return true; }));
    const Bytes afresh = packer.ToByte();
    EXPECT_EQ(std::move(packer).ToByte(), afresh) << "taken or built afresh, the file is the same";
    return afresh;
}

// Takes a streamed movie as a file on disk would.
class MemorySink : public MovieSink {
public:
    void Append(std::span<const std::uint8_t> pBytes) override {
        if (File.size() + pBytes.size() > FailPast) {
            throw Error("sink: cannot write: File too large");
        }
        File.insert(File.end(), pBytes.begin(), pBytes.end());
    }
    void Overwrite(std::uint64_t pOffset, std::span<const std::uint8_t> pBytes) override {
        ASSERT_LE(pOffset + pBytes.size(), File.size()) << "only bytes already written are replaced";
        std::copy(pBytes.begin(), pBytes.end(), File.begin() + static_cast<std::ptrdiff_t>(pOffset));
    }
    Bytes File;
    std::size_t FailPast = SIZE_MAX;
};

TEST(AddImages, StreamedMovieIsTheOneKeptInMemory) {
    const std::vector<ImageEntry> entries = CorpusEntries();
    for (bool compress : {false, true}) {
        const Bytes kept = Pack(entries, 1, compress);
        for (unsigned jobs : {1u, 2u, 8u}) {
            MemorySink sink;
            Packer packer(compress, 70, sink);
            EXPECT_TRUE(AddImages(packer, entries, jobs, [](std::size_t) { return true; }));
            if (!compress) {
                EXPECT_EQ(sink.File.size() + 4, kept.size()) << "all but the closing tags written as they came";
            }
            EXPECT_EQ(packer.FinishStream(), kept.size());
            EXPECT_EQ(sink.File, kept) << jobs << " jobs, compress " << compress;
            EXPECT_TRUE(packer.Contents().empty()) << "a streamed job keeps none of the movie";
            EXPECT_THROW(packer.FinishStream(), std::logic_error);
        }
    }
}

// Compressed output leaves deflate as the input comes, not at the end.
TEST(Packer, StreamedCompressionWritesAsItGoes) {
    MemorySink sink;
    Packer packer(true, 80, sink);
    Bytes noise(1 << 20);
    std::uint32_t state = 1;
    for (int symbol = 0; symbol < 8; ++symbol) {
        for (std::uint8_t& byte : noise) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(state >> 24);
        }
        packer.AppendImageSymbol(noise);
    }
    EXPECT_GT(sink.File.size(), std::size_t{7} << 20) << "the compressed movie waited in memory";
    packer.FinishStream();
    EXPECT_EQ(sink.File[0], 'C');
    const std::uint32_t length = Le(sink.File, 4, 4);
    EXPECT_EQ(length, 8u + 45u + 8u * (1u << 20) + 4u);
}

// A sink that fails part-way ends the job: nothing more can be appended or finished.
TEST(Packer, AFailingSinkSpendsTheJob) {
    for (unsigned jobs : {1u, 3u}) {
        MemorySink sink;
        sink.FailPast = 300;
        Packer packer(false, 70, sink);
        EXPECT_THROW(AddImages(packer, CorpusEntries(), jobs, [](std::size_t) { return true; }), Error);
        EXPECT_THROW(packer.FinishStream(), std::logic_error);
    }
}

TEST(AddImages, SameBytesWhateverTheNumberOfJobs) {
    const std::vector<ImageEntry> entries = CorpusEntries();
    for (bool compress : {false, true}) {
        const Bytes one = Pack(entries, 1, compress);
        for (unsigned jobs : {2u, 3u, 8u, 0u}) {
            EXPECT_EQ(Pack(entries, jobs, compress), one) << jobs << " jobs, compress " << compress;
        }
    }
}

TEST(AddImages, ReportsEachImageInOrderAndStopsWhenAsked) {
    const std::vector<ImageEntry> entries = CorpusEntries();
    for (unsigned jobs : {1u, 4u}) {
        Packer packer(false, 80);
        std::vector<std::size_t> done;
        const bool completed = AddImages(packer, entries, jobs, [&](std::size_t pDone) {
            done.push_back(pDone);
            return pDone < 3;
        });
        EXPECT_FALSE(completed);
        EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3}));
        EXPECT_EQ(packer.Count(), 10);
        EXPECT_EQ(packer.Depth(), 4);
    }
}

TEST(AddImages, FirstFailureInListOrderLeavesTheImagesBefore) {
    TempDir dir;
    WriteFile(dir / "bad.png", {'n', 'o', 'p', 'e'});
    std::vector<ImageEntry> entries = CorpusEntries();
    entries.insert(entries.begin() + 5, {dir / "bad.png", u"bad"});
    entries.insert(entries.begin() + 8, {dir / "missing.png", u"missing"});
    Packer sequential(false, 80);
    for (std::size_t i = 0; i < 5; ++i) {
        sequential.AddImageWithAlpha(entries[i].FileName, entries[i].InstanceName);
    }
    for (unsigned jobs : {1u, 2u, 4u}) {
        Packer packer(false, 80);
        std::size_t reported = 0;
        try {
            AddImages(packer, entries, jobs, [&](std::size_t pDone) {
                reported = pDone;
                return true;
            });
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.png"), std::string::npos) << e.what();
        }
        EXPECT_EQ(reported, 5u);
        EXPECT_EQ(packer.Contents(), sequential.Contents()) << jobs << " jobs";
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
    const std::uint32_t sizes[][2] = {{32, 32}, {128, 128}, {200, 150}};
    for (unsigned jobs : {1u, 3u}) {
        Packer packer(true, 80);
        ASSERT_TRUE(AddImages(packer, entries, jobs, [](std::size_t) { return true; }));
        const std::vector<SymbolFacts>& facts = packer.Symbols();
        ASSERT_EQ(facts.size(), 3u);
        const std::vector<Tag> tags = SplitTags(packer.Contents(), 45);
        ASSERT_EQ(tags.size(), 12u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(facts[k].BitmapId, 1 + 3 * k) << jobs << " jobs, image " << k;
            EXPECT_EQ(facts[k].Depth, 1 + k);
            EXPECT_EQ(facts[k].Width, sizes[k][0]);
            EXPECT_EQ(facts[k].Height, sizes[k][1]);
            EXPECT_EQ(facts[k].BitmapTag, TagCode::DefineBitsJPEG3);
            EXPECT_EQ(facts[k].BitmapBytes, 6 + tags[4 * k].Body.size());
            std::size_t symbol = 0;
            for (std::size_t t = 4 * k; t < 4 * k + 4; ++t) {
                symbol += 6 + tags[t].Body.size();  // all four have the long header
            }
            EXPECT_EQ(facts[k].SymbolBytes, symbol);
        }
        (void)std::move(packer).ToByte();
        // NOLINTNEXTLINE(bugprone-use-after-move): what outlives the taken file is the point here
        EXPECT_EQ(packer.Symbols().size(), 3u) << "the facts outlive the contents";
    }
}

}  // namespace
}  // namespace veldrin
