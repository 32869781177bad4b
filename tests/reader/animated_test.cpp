// Movies with animated sprites, read back through Veldrin's reader.
#include <gtest/gtest.h>

#include <utility>

#include "gif_writer.h"
#include "packer/packer.h"
#include "png_writer.h"
#include "reader/swf_reader.h"
#include "temp_dir.h"
#include "test_files.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// Each placement's CharacterTag must equal this, since the animated GIF and the still PNG are both
// placed as sprites.
constexpr std::uint16_t kDefineSprite = 39;

TEST(ListMovie, AnimatedSpritesRoundTrip) {
    TempDir dir;
    WriteFile(dir / "spin.gif", MakeGif(6, 5, {SolidFrame(6, 5, 0), SolidFrame(6, 5, 1), SolidFrame(6, 5, 2)}));
    EncodingOptions options;
    options.Animate = true;
    // The same checks run on an uncompressed and a compressed movie, so either header form must
    // give the same listing.
    for (const bool compress : {false, true}) {
        MemorySink sink;
        Packer packer(compress, options, sink);
        packer.AddImageWithAlpha(dir / "spin.gif", u"spin");
        packer.AddImageWithAlpha(Corpus("pngsuite/basn6a08.png"), u"after");
        packer.FinishStream();
        const Bytes movie = std::move(sink).Take();
        const MovieListing listing = ListMovie(movie, "lib.swf");
        EXPECT_EQ(listing.FrameCount, 1) << "the sprites play, the main timeline keeps one frame";
        ASSERT_EQ(listing.Placements.size(), 2u);
        // Placements come back in the order the images were added, so index k pairs each with the
        // packer's k-th symbol record.
        for (std::size_t k = 0; k < 2; ++k) {
            const NamedPlacement& p = listing.Placements[k];
            // NOLINTNEXTLINE(bugprone-use-after-move): the facts outlive the taken file
            const SymbolFacts& facts = packer.Symbols()[k];
            EXPECT_EQ(p.Depth, facts.Depth);
            EXPECT_EQ(p.CharacterId, facts.Ids().Sprite);
            EXPECT_EQ(p.CharacterTag, kDefineSprite);
            EXPECT_EQ(p.ShapeId, facts.Ids().Shape) << "the first picture's shape";
            ASSERT_TRUE(p.Bitmap.has_value()) << k;
            EXPECT_EQ(p.Bitmap->Id, facts.BitmapId);
            EXPECT_EQ(p.Bitmap->Width, facts.Width);
            EXPECT_EQ(p.Bitmap->Height, facts.Height);
        }
        EXPECT_EQ(listing.Placements[0].Name, "spin");
        EXPECT_EQ(listing.Placements[1].Name, "after");
        EXPECT_EQ(listing.Placements[1].Bitmap->Id, 8) << "after the animation's 3 bitmaps, 3 shapes and sprite";
        // The byte count listed for the still image must match the packer's record, though the
        // animation's tags come before it in the file.
        EXPECT_EQ(listing.Placements[1].SymbolBytes, packer.Symbols()[1].SymbolBytes);
    }
}

}  // namespace
}  // namespace veldrin
