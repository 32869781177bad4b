/*
 * Tests BitmapCache, which hands out encoded bitmaps keyed by file and encoding options, both on
 * its own and as the cache of a full conversion. The Cache fixture writes five generated PNGs into
 * a temporary folder and adds two corpus images; its Convert runs veldrin::Convert at JPEG quality
 * 70 and returns the movie's bytes. Most tests compare a conversion with a cache against a cold
 * one without it, byte for byte. Others call Get, Find and Count directly to check keys, eviction
 * under the byte bound, and errors.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "conversion/bitmap_cache.h"
#include "conversion/conversion.h"
#include "packer/bitmap_readback.h"
#include "png_writer.h"
#include "swf_tags.h"
#include "temp_dir.h"
#include "test_files.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// Drops every status and progress report, so conversions in these tests print nothing.
class Quiet : public ConversionReporter {
public:
    void UpdateStatusLabel(const std::string&) override {}
    void UpdateProgress(std::int32_t) override {}
};

// Four bytes per pixel, with each value wrapping modulo 256 through the casts; for i = 0 and seed
// 40 the pixel is 40, 0, 40, 40. Alpha varies from pixel to pixel, so the images are not opaque.
std::vector<std::uint8_t> Gradient(std::uint32_t pW, std::uint32_t pH, std::uint8_t pSeed) {
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t i = 0; i < pW * pH; ++i) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 7 + pSeed), static_cast<std::uint8_t>(i * 3), pSeed,
                                 static_cast<std::uint8_t>(i * 11 + 40)});
    }
    return rgba;
}

class Cache : public ::testing::Test {
protected:
    std::vector<ConversionEntry> Entries() {
        std::vector<ConversionEntry> entries;
        // Five PNGs named soft0 to soft4, 9x7 up to 13x7, with seeds 0, 40, 80, 120 and 160.
        // Together with the two corpus files this gives seven entries: index 5 is the suite image
        // and index 6 is the photo.
        for (std::uint8_t i = 0; i < 5; ++i) {
            const auto path = m_dir / ("soft" + std::to_string(i) + ".png");
            WriteFile(path, MakePng(9 + i, 7, Gradient(9u + i, 7, static_cast<std::uint8_t>(i * 40))));
            entries.push_back({path, u"soft" + std::u16string(1, static_cast<char16_t>(u'0' + i))});
        }
        entries.push_back({Corpus("pngsuite/basn6a08.png"), u"suite"});
        entries.push_back({Corpus("jpeg/hopper.jpg"), u"photo"});
        return entries;
    }
    std::vector<std::uint8_t> Convert(const std::vector<ConversionEntry>& pEntries, bool pCompress, unsigned pJobs,
                                      BitmapCache* pCache, const std::string& pName = "out.swf") {
        // Quality 70 matches the EncodingOptions{70} that the direct Get calls below ask for.
        ConversionRequest request{m_dir / pName, pCompress, {.JpegQuality = 70}, pJobs};
        request.Cache = pCache;
        Quiet quiet;
        EXPECT_EQ(veldrin::Convert(request, pEntries, quiet), ConversionResult::Completed);
        return ReadFile(m_dir / pName);
    }
    TempDir m_dir;
};

// Each pass gets a fresh cache: a cold run, then a run that fills the cache, then a warm run. All
// three must write identical bytes, and after filling, the cache holds one bitmap per entry, seven
// in all.
TEST_F(Cache, CachedConversionsWriteTheColdConversionsBytes) {
    const auto entries = Entries();
    for (const bool compress : {false, true}) {
        for (const unsigned jobs : {1u, 2u, 8u}) {
            BitmapCache cache;
            const auto cold = Convert(entries, compress, jobs, nullptr);
            EXPECT_EQ(Convert(entries, compress, jobs, &cache), cold) << "filling, " << jobs << " jobs";
            EXPECT_EQ(cache.Count(), entries.size());
            EXPECT_EQ(Convert(entries, compress, jobs, &cache), cold) << "warm, " << jobs << " jobs";
        }
    }
}

// Entries with encodings of their own are kept under those options, and the
// movie is the one made without the cache.
TEST_F(Cache, EntriesOwnEncodingsAreCachedUnderTheirOwnOptions) {
    auto entries = Entries();
    EncodingOptions png;
    png.JpegQuality = 70;
    png.Mode = Encoding::Png;
    EncodingOptions lossless = png;
    lossless.Mode = Encoding::Lossless;
    entries[0].OwnEncoding = Encoding::Png;  // the request's quality, 70, stays theirs
    entries[5].OwnEncoding = Encoding::Lossless;
    for (const unsigned jobs : {1u, 3u}) {
        BitmapCache cache;
        const auto cold = Convert(entries, false, jobs, nullptr);
        EXPECT_EQ(Convert(entries, false, jobs, &cache), cold) << jobs << " jobs";
        // Entry 0, in Png mode, is kept as a DefineBitsJPEG2 tag, and entry 5, in Lossless mode,
        // as DefineBitsLossless2.
        EXPECT_EQ(cache.Get(entries[0].FileName, png)->Tag, TagCode::DefineBitsJPEG2);
        EXPECT_EQ(cache.Get(entries[5].FileName, lossless)->Tag, TagCode::DefineBitsLossless2);
        // Seven bitmaps means neither entry was also encoded under the request's default options.
        EXPECT_EQ(cache.Count(), entries.size()) << "each entry encoded once, by its own options";
        const std::vector<Tag> tags = SplitTags(cold, 8 + 45);
        // Each entry spans four tags, and its first tag is the bitmap. The SWF tag codes are 21
        // for DefineBitsJPEG2, 35 for DefineBitsJPEG3 and 36 for DefineBitsLossless2, so entry 0
        // is at tag 0 and entry 5 at tag 20.
        EXPECT_EQ(tags.at(0).Code, 21);
        EXPECT_EQ(tags.at(4).Code, 35);
        EXPECT_EQ(tags.at(4 * 5).Code, 36);
    }
}

TEST_F(Cache, AFileRewrittenSinceItWasEncodedIsEncodedAgain) {
    auto entries = Entries();
    BitmapCache cache;
    Convert(entries, false, 2, &cache);
    // Another picture of the same size, and a later time, as an editor saving it would give.
    WriteFile(entries[0].FileName, MakePng(9, 7, Gradient(9, 7, 201)));
    // Moving the time two seconds on keeps the new file's time from matching the one recorded at
    // encoding, even on a coarse file-system clock.
    std::filesystem::last_write_time(entries[0].FileName,
                                     std::filesystem::last_write_time(entries[0].FileName) + std::chrono::seconds(2));
    const auto cold = Convert(entries, false, 2, nullptr, "cold.swf");
    EXPECT_EQ(Convert(entries, false, 2, &cache), cold);
}

TEST_F(Cache, QualityIsPartOfTheKey) {
    const auto entries = Entries();
    BitmapCache cache;
    const auto at70 = cache.Get(entries[6].FileName, EncodingOptions{70});
    // The same file at two qualities must give two different bodies.
    const auto at95 = cache.Get(entries[6].FileName, EncodingOptions{95});
    EXPECT_NE(at70->Body, at95->Body);
    EXPECT_EQ(cache.Get(entries[6].FileName, EncodingOptions{70}), at70);  // the same object: kept
}

TEST_F(Cache, LeastRecentlyUsedGoFirstAndTheBoundHolds) {
    const auto entries = Entries();
    const auto first = BitmapCache().Get(entries[0].FileName, EncodingOptions{70});
    // Each kept bitmap is reckoned at its body's capacity plus 1024 bytes. Entries 1 to 4 are
    // wider than entry 0, so the bound of three such sizes holds at most three of them and may
    // hold fewer.
    const std::size_t one = first->Body.capacity() + 1024;
    BitmapCache cache(3 * one);
    for (int i = 0; i < 3; ++i) {
        cache.Get(entries[static_cast<std::size_t>(i)].FileName, EncodingOptions{70});
    }
    // Entry 0 used again: entry 1 is now the least recent.
    ASSERT_NE(cache.Find(CurrentBitmapKey(entries[0].FileName, EncodingOptions{70})), nullptr);
    // Adding entries 3 and 4 forces eviction, and the least recent entry goes first.
    cache.Get(entries[3].FileName, EncodingOptions{70});
    cache.Get(entries[4].FileName, EncodingOptions{70});
    EXPECT_LE(cache.HeldBytes(), cache.Bound());
    EXPECT_EQ(cache.Find(CurrentBitmapKey(entries[1].FileName, EncodingOptions{70})), nullptr);
    EXPECT_NE(cache.Find(CurrentBitmapKey(entries[4].FileName, EncodingOptions{70})), nullptr);
    // Larger than the whole bound: handed out, never kept.
    BitmapCache tiny(16);
    // A bound of 16 bytes is smaller than any bitmap, so Get still returns the encoding but keeps
    // nothing.
    EXPECT_NE(tiny.Get(entries[6].FileName, EncodingOptions{70}), nullptr);
    EXPECT_EQ(tiny.Count(), 0u);
    EXPECT_EQ(tiny.HeldBytes(), 0u);
}

TEST_F(Cache, AMissingFileIsNamed) {
    BitmapCache cache;
    // Get must throw an Error naming the missing file; getting past the call fails the test.
    try {
        cache.Get(m_dir / "gone.png", EncodingOptions{70});
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("gone.png: cannot read: "), std::string::npos) << e.what();
    }
}

// What a preview shows is read from the very bytes the movie holds.
TEST_F(Cache, ReadBackPixelsAreTheWrittenMoviesBitmap) {
    const auto entries = Entries();
    BitmapCache cache;
    const auto movie = Convert(entries, false, 2, &cache);
    const std::vector<Tag> tags = SplitTags(movie, 8 + 45);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Tag& tag = tags.at(4 * i);
        ASSERT_EQ(tag.Code, 35);
        const auto kept = cache.Get(entries[i].FileName, EncodingOptions{70});
        // The tag body loses its first two bytes, the bitmap's character id, so that what is left
        // lines up with the cached encoding's body.
        EncodedBitmap written{TagCode::DefineBitsJPEG3, Bytes(tag.Body.begin() + 2, tag.Body.end()), kept->Width,
                              kept->Height};
        const RgbaImage fromMovie = DecodeEncodedBitmap(written, "movie");
        const RgbaImage preview = DecodeEncodedBitmap(*kept, entries[i].FileName.string());
        EXPECT_EQ(preview.Pixels, fromMovie.Pixels) << i;
        EXPECT_EQ(preview.Pixels.size(), std::size_t{4} * kept->Width * kept->Height);
        for (std::size_t p = 0; p < preview.Pixels.size(); p += 4) {
            ASSERT_LE(std::max({preview.Pixels[p], preview.Pixels[p + 1], preview.Pixels[p + 2]}),
                      preview.Pixels[p + 3]);  // premultiplied: no channel above its alpha
        }
    }
}

TEST_F(Cache, DamagedBitmapsAreRefusedNamingTheImage) {
    const auto entries = Entries();
    const auto good = BitmapCache().Get(entries[0].FileName, EncodingOptions{70});
    // Returns a copy of the good bitmap cut down to pKeep body bytes.
    const auto cut = [&](std::size_t pKeep) {
        EncodedBitmap bitmap = *good;
        bitmap.Body.resize(pKeep);
        return bitmap;
    };
    // Cut to nothing, to 3 bytes, to 20 bytes and to all but the last 3 bytes: decoding must throw
    // in every case.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{3}, std::size_t{20}, good->Body.size() - 3}) {
        EXPECT_THROW(DecodeEncodedBitmap(cut(keep), "soft0.png"), Error) << keep;
    }
    EncodedBitmap wrongSize = *good;
    // A width one pixel larger than the data holds must also be refused.
    wrongSize.Width += 1;
    EXPECT_THROW(DecodeEncodedBitmap(wrongSize, "soft0.png"), Error);
}

}  // namespace
}  // namespace veldrin
