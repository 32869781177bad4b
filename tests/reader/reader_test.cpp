/*
 * Checks ListMovie against two sources. The first is movies Packer writes, whose placements must
 * match the packer's symbol records field by field. The second is hand-built movies from
 * movie_builder.h that imitate other tools. These cover each bitmap tag and image format, JPEG
 * marker walking, moves, renames and removals, sprite cycles, SymbolClass bindings and old-version
 * names. Several cases run both uncompressed and compressed, so either header form must give the
 * same listing.
 */
#include <gtest/gtest.h>

#include <utility>

#include "movie_builder.h"
#include "packer/packer.h"
#include "reader/swf_reader.h"
#include "test_files.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// SWF tag codes, used both to build the hand-made movies and to compare with CharacterTag.
constexpr std::uint16_t kDefineBits = 6, kJpegTables = 8, kDefineBitsJPEG2 = 21, kDefineShape3 = 32,
                        kDefineBitsLossless2 = 36, kDefineSprite = 39, kPlaceObject2 = 26, kPlaceObject3 = 70,
                        kShowFrame = 1;

// A movie Veldrin packs, listed: every placement is its image's symbol.
TEST(ListMovie, VeldrinsMoviesRoundTrip) {
    for (bool compress : {false, true}) {
        MemorySink sink;
        Packer packer(compress, 70, sink);
        const char* const files[] = {"pngsuite/basn6a08.png", "jpeg/hopper.jpg", "gif/transparent.gif"};
        // The names include a non-ASCII character and an empty string; the listing returns them as
        // UTF-8, with é as C3 A9.
        const char16_t* const names[] = {u"basn6a08", u"h\u00e9llo", u""};
        for (int i = 0; i < 3; ++i) {
            packer.AddImageWithAlpha(Corpus(files[i]), names[i]);
        }
        packer.FinishStream();
        const Bytes movie = std::move(sink).Take();
        const MovieListing listing = ListMovie(movie, "lib.swf");
        EXPECT_EQ(listing.Signature, compress ? "CWS" : "FWS");
        // The packer's movies list as version 9, and FileBytes is the size of the file itself,
        // which is the compressed size for CWS.
        EXPECT_EQ(listing.Version, 9);
        EXPECT_EQ(listing.FileBytes, movie.size());
        EXPECT_EQ(listing.FrameCount, 1);
        ASSERT_EQ(listing.Placements.size(), 3u);
        const char* const expectedNames[] = {"basn6a08", "h\xC3\xA9llo", ""};
        for (std::size_t k = 0; k < 3; ++k) {
            const NamedPlacement& p = listing.Placements[k];
            // NOLINTNEXTLINE(bugprone-use-after-move): the facts outlive the taken file
            const SymbolFacts& facts = packer.Symbols()[k];
            EXPECT_EQ(p.Name, expectedNames[k]);
            EXPECT_EQ(p.Depth, facts.Depth);
            EXPECT_EQ(p.CharacterId, facts.Ids().Sprite);
            EXPECT_EQ(p.CharacterTag, kDefineSprite);
            EXPECT_EQ(p.ShapeId, facts.Ids().Shape);
            ASSERT_TRUE(p.Bitmap.has_value()) << k;
            EXPECT_EQ(p.Bitmap->Id, facts.BitmapId);
            // All three inputs, PNG and GIF included, list as JpegAlpha.
            EXPECT_EQ(p.Bitmap->Kind, BitmapKind::JpegAlpha);
            EXPECT_EQ(p.Bitmap->Width, facts.Width);
            EXPECT_EQ(p.Bitmap->Height, facts.Height);
            EXPECT_EQ(p.Bitmap->Bytes, facts.BitmapBytes);
            EXPECT_EQ(p.SymbolBytes, facts.SymbolBytes);
        }
    }
}

TEST(ListMovie, EmptyMovieHasNoPlacements) {
    MemorySink sink;
    // A packer finished with no image still writes a movie that reads, with nothing placed.
    Packer(true, 80, sink).FinishStream();
    const MovieListing listing = ListMovie(sink.Contents(), "empty.swf");
    EXPECT_EQ(listing.MovieBytes, 57u);
    EXPECT_TRUE(listing.Placements.empty());
}

// What other tools write: PlaceObject3 with a class name, a lossless bitmap
// in a DefineShape3, long and short headers, a later version.
TEST(ListMovie, SymbolOfAnotherTool) {
    // The long header is forced although the 15-byte body would fit the short form, so the reader
    // must handle both forms.
    const Bytes bitmap = Tag(kDefineBitsLossless2, LosslessBody(7, 12, 5), true);
    const Bytes shape = Tag(kDefineShape3, BitmapShapeBody(8, 7));
    const Bytes sprite = Tag(kDefineSprite, SpriteBody(9, 8));
    // The PlaceObject3 body holds the class name Logo ahead of the character id. The placement
    // must be listed by its instance name, logo, not by that class name.
    const Bytes place = Tag(kPlaceObject3, Concat({{0x26, 0x08}, U16(3), Text("Logo"), U16(9), {0x00}, Text("logo")}));
    for (bool compress : {false, true}) {
        const MovieListing listing = ListMovie(Movie({bitmap, shape, sprite, place}, compress, 13), "x.swf");
        EXPECT_EQ(listing.Version, 13);
        ASSERT_EQ(listing.Placements.size(), 1u);
        const NamedPlacement& p = listing.Placements[0];
        EXPECT_EQ(p.Name, "logo");
        EXPECT_EQ(p.Depth, 3);
        EXPECT_EQ(p.CharacterId, 9);
        EXPECT_EQ(p.ShapeId, 8);
        ASSERT_TRUE(p.Bitmap.has_value());
        EXPECT_EQ(p.Bitmap->Id, 7);
        EXPECT_EQ(p.Bitmap->Kind, BitmapKind::LosslessAlpha);
        EXPECT_EQ(p.Bitmap->Width, 12u);
        EXPECT_EQ(p.Bitmap->Height, 5u);
        EXPECT_EQ(p.Bitmap->Bytes, bitmap.size());
        // A symbol's byte count covers its whole chain: bitmap, shape, sprite and the placement
        // tag.
        EXPECT_EQ(p.SymbolBytes, bitmap.size() + shape.size() + sprite.size() + place.size());
    }
}

// The image data of the JPEG tags tells its format, not the tag.
TEST(ListMovie, BitmapKindsAndSizes) {
    // The IHDR's big-endian width bytes 00 00 01 02 give 258, and its height is 3. The GIF's
    // little-endian screen width 2C 01 gives 300, and its height is 5.
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                       'I',  'H', 'D', 'R', 0,    0,    1,    2,    0, 0, 0, 3};
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0x05, 0x00};
    // Old movies put an extra end and start of image in front of the JPEG.
    const Bytes oldJpeg = Concat({{0xFF, 0xD9, 0xFF, 0xD8}, TinyJpeg(40, 30)});
    struct Row {
        const char* Case;
        Bytes Bitmap;
        BitmapKind Kind;
        std::uint32_t Width, Height;
    };
    // JPEG3 and JPEG4 start with a 32-bit offset to the alpha data. Here 10 is the GIF's length
    // and 17 is TinyJpeg's, with JPEG4 carrying two more bytes ahead of its image. The lossless
    // row uses 65535, the largest width a 16-bit field holds.
    const Row rows[] = {
        {"DefineBits", Tag(kDefineBits, Concat({U16(1), TinyJpeg(640, 480)})), BitmapKind::Jpeg, 640, 480},
        {"JPEG2, JPEG", Tag(kDefineBitsJPEG2, Concat({U16(1), oldJpeg})), BitmapKind::Jpeg, 40, 30},
        {"JPEG2, PNG", Tag(kDefineBitsJPEG2, Concat({U16(1), png})), BitmapKind::Png, 258, 3},
        {"JPEG3, GIF", Tag(35, Concat({U16(1), {10, 0, 0, 0}, gif, {0x78, 0x9C}})), BitmapKind::Gif, 300, 5},
        {"JPEG4", Tag(90, Concat({U16(1), {17, 0, 0, 0}, {0, 1}, TinyJpeg(3, 4)})), BitmapKind::JpegAlpha, 3, 4},
        {"lossless", Tag(20, LosslessBody(1, 65535, 1)), BitmapKind::Lossless, 65535, 1},
    };
    for (const Row& row : rows) {
        // A JPEGTables tag leads each movie, and the shape is placed straight on the main
        // timeline, so no sprite stands between placement and bitmap.
        const Bytes movie =
            Movie({Tag(kJpegTables, {0xFF, 0xD8, 0xFF, 0xD9}), row.Bitmap, Tag(kDefineShape3, BitmapShapeBody(2, 1)),
                   Tag(kPlaceObject2, PlacementBody(2, 1, "a"))});
        const MovieListing listing = ListMovie(movie, "x.swf");
        ASSERT_EQ(listing.Placements.size(), 1u) << row.Case;
        const NamedPlacement& p = listing.Placements[0];
        EXPECT_NE(p.CharacterTag, kDefineSprite) << "a shape placed as it is";
        ASSERT_TRUE(p.Bitmap.has_value()) << row.Case;
        EXPECT_EQ(p.Bitmap->Kind, row.Kind) << row.Case;
        EXPECT_EQ(p.Bitmap->Width, row.Width) << row.Case;
        EXPECT_EQ(p.Bitmap->Height, row.Height) << row.Case;
    }
}

// The JPEG data is walked as libjpeg walks it: a stray byte between segments
// and fill bytes before a marker pass, as they do in a player's decoder.
TEST(ListMovie, JpegSizedPastStrayAndFillBytes) {
    Bytes jpeg = TinyJpeg(33, 44);
    const Bytes between = {0xFF, 0xE0, 0x00, 0x02, 0x00, 0xFF, 0xFF};  // APP0, a stray byte, fill bytes
    // Inserting at offset 2 puts the APP0 segment, the stray byte and the fill bytes between SOI
    // and the frame header that gives the size.
    jpeg.insert(jpeg.begin() + 2, between.begin(), between.end());
    const Bytes movie = Movie({Tag(kDefineBitsJPEG2, Concat({U16(1), jpeg})), Tag(kDefineShape3, BitmapShapeBody(2, 1)),
                               Tag(kPlaceObject2, PlacementBody(2, 1, "a"))});
    const MovieListing listing = ListMovie(movie, "x.swf");
    ASSERT_EQ(listing.Placements.size(), 1u);
    ASSERT_TRUE(listing.Placements[0].Bitmap.has_value());
    EXPECT_EQ(listing.Placements[0].Bitmap->Width, 33u);
    EXPECT_EQ(listing.Placements[0].Bitmap->Height, 44u);
}

// Names may come later than the character: a move that names what is at its
// depth; frames are counted; characters that were never defined show nothing.
TEST(ListMovie, TimelineRules) {
    // Only named placements are listed, so four of the five PlaceObject2 tags appear. The rename
    // follows one ShowFrame, so it is in frame 2. After RemoveObject clears depth 4, the last move
    // there finds no character.
    const Bytes movie = Movie({
        Tag(36, LosslessBody(1, 2, 2)),
        Tag(kDefineShape3, BitmapShapeBody(2, 1)),
        Tag(kPlaceObject2, Concat({{0x06}, U16(4), U16(2), {0x00}})),  // unnamed
        Tag(kShowFrame, {}),
        Tag(kPlaceObject2, Concat({{0x21}, U16(4), Text("renamed")})),  // move + name
        Tag(kPlaceObject2, PlacementBody(99, 5, "ghost")),
        Tag(kPlaceObject2, Concat({{0x21}, U16(6), Text("nobody")})),
        Tag(5, Concat({U16(2), U16(4)})),  // RemoveObject
        Tag(kPlaceObject2, Concat({{0x21}, U16(4), Text("gone")})),
    });
    const MovieListing listing = ListMovie(movie, "x.swf");
    ASSERT_EQ(listing.Placements.size(), 4u);
    EXPECT_EQ(listing.Placements[0].Name, "renamed");
    EXPECT_EQ(listing.Placements[0].CharacterId, 2);
    EXPECT_EQ(listing.Placements[0].Frame, 2u);
    ASSERT_TRUE(listing.Placements[0].Bitmap.has_value());
    // Character 99 is never defined, so its tag is 0 and it has no bitmap, yet the placement is
    // still listed.
    EXPECT_EQ(listing.Placements[1].CharacterId, 99);
    EXPECT_EQ(listing.Placements[1].CharacterTag, 0);
    EXPECT_FALSE(listing.Placements[1].Bitmap.has_value());
    EXPECT_FALSE(listing.Placements[2].CharacterId.has_value()) << "nothing at that depth";
    EXPECT_FALSE(listing.Placements[3].CharacterId.has_value()) << "removed before the move";
}

// A sprite that places itself, and two that place each other: followed once.
TEST(ListMovie, CyclesEnd) {
    // Each sprite places one character at depth 1: self places itself, while a and b place each
    // other.
    const Bytes self = Tag(kDefineSprite, SpriteBody(1, 1));
    const Bytes a = Tag(kDefineSprite, SpriteBody(2, 3));
    const Bytes b = Tag(kDefineSprite, SpriteBody(3, 2));
    const MovieListing listing = ListMovie(Movie({self, a, b, Tag(kPlaceObject2, PlacementBody(1, 1, "self")),
                                                  Tag(kPlaceObject2, PlacementBody(2, 2, "pair"))}),
                                           "x.swf");
    ASSERT_EQ(listing.Placements.size(), 2u);
    // Each placement tag is 13 bytes: a 2-byte header, flags, depth, character, one more byte and
    // a 5-byte name, since self and pair both have four letters. a and b count once each, though
    // each reaches the other.
    EXPECT_EQ(listing.Placements[0].SymbolBytes, self.size() + 13);
    EXPECT_EQ(listing.Placements[1].SymbolBytes, a.size() + b.size() + 13);
}

// SymbolClass binds classes to characters by id, wherever it stands: before
// the placements, or after them in the same frame as class libraries write
// it. A sprite's frames are its own frame count; a shape has none.
TEST(ListMovie, ClassesAndFramesBesideThePlacements) {
    constexpr std::uint16_t kSymbolClass = 76;
    // Binds id 3 to the Logo class, id 1 to the bitmap class and id 0 to Main, which the listing
    // puts under Classes at 0.
    const Bytes classes = Tag(kSymbolClass, Concat({U16(3), U16(3), Text("com.example.art.Logo"), U16(1),
                                                    Text("com.example.art.LogoBitmapData"), U16(0), Text("Main")}));
    const Bytes again = Tag(kSymbolClass, Concat({U16(1), U16(3), Text("Later")}));  // the first binding counts
    // Three frames, the picture replaced at depth 1 on each.
    const Bytes frame = Tag(kPlaceObject2, Concat({{0x03}, U16(1), U16(2)}));
    // The sprite's own timeline has three ShowFrames, which gives its Frames count of 3, separate
    // from the main timeline's frame count.
    const Bytes sprite = Tag(kDefineSprite, Concat({U16(3),
                                                    U16(3),
                                                    Tag(kPlaceObject2, Concat({{0x02}, U16(1), U16(2)})),
                                                    Tag(kShowFrame, {}),
                                                    frame,
                                                    Tag(kShowFrame, {}),
                                                    frame,
                                                    Tag(kShowFrame, {}),
                                                    {0, 0}}));
    const std::vector<Bytes> symbols = {Tag(36, LosslessBody(1, 4, 4)), Tag(kDefineShape3, BitmapShapeBody(2, 1)),
                                        sprite};
    const Bytes logo = Tag(kPlaceObject2, PlacementBody(3, 1, "logo"));
    const Bytes shape = Tag(kPlaceObject2, PlacementBody(2, 2, "bare"));
    const struct {
        const char* Case;
        std::vector<Bytes> Tags;
    } orders[] = {
        {"classes after the placements", {symbols[0], symbols[1], symbols[2], logo, shape, classes, again}},
        {"classes before them", {symbols[0], symbols[1], symbols[2], classes, again, logo, shape}},
    };
    // Both orders must give the same listing, so bindings that come after the placements still
    // apply to them.
    for (const auto& order : orders) {
        for (bool compress : {false, true}) {
            const MovieListing listing = ListMovie(Movie(order.Tags, compress), "lib.swf");
            EXPECT_EQ(listing.Classes.at(0), "Main") << order.Case;
            ASSERT_EQ(listing.Placements.size(), 2u) << order.Case;
            const NamedPlacement& p = listing.Placements[0];
            EXPECT_EQ(p.Class, "com.example.art.Logo") << order.Case;
            EXPECT_EQ(p.BitmapClass, "com.example.art.LogoBitmapData") << order.Case;
            EXPECT_EQ(p.Frames, 3) << order.Case;
            const NamedPlacement& bare = listing.Placements[1];
            EXPECT_EQ(bare.Class, std::nullopt) << order.Case;
            // The bare shape has no class of its own, but it still reports the class bound to its
            // bitmap, id 1.
            EXPECT_EQ(bare.BitmapClass, "com.example.art.LogoBitmapData") << order.Case;
            EXPECT_EQ(bare.Frames, std::nullopt) << "a shape has no frames of its own";
        }
    }
}

// Veldrin's own movies: one frame per sprite, no classes.
TEST(ListMovie, VeldrinsSpritesHaveOneFrameAndNoClass) {
    MemorySink sink;
    Packer packer(false, 70, sink);
    packer.AddImageWithAlpha(Corpus("pngsuite/basn6a08.png"), u"a");
    packer.FinishStream();
    const MovieListing listing = ListMovie(sink.Contents(), "lib.swf");
    ASSERT_EQ(listing.Placements.size(), 1u);
    EXPECT_EQ(listing.Placements[0].Frames, 1);
    EXPECT_EQ(listing.Placements[0].Class, std::nullopt);
    EXPECT_EQ(listing.Placements[0].BitmapClass, std::nullopt);
    EXPECT_TRUE(listing.Classes.empty());
}

// One sprite moved under many names: each row the same symbol, found once.
TEST(ListMovie, OneSymbolUnderManyNames) {
    std::vector<Bytes> tags = {Tag(36, LosslessBody(1, 4, 4)), Tag(kDefineShape3, BitmapShapeBody(2, 1)),
                               Tag(kDefineSprite, SpriteBody(3, 2)), Tag(kPlaceObject2, PlacementBody(3, 1, "n0"))};
    // 999 moves at depth 1 follow the first placement, each giving the same sprite a new name.
    for (int i = 1; i < 1000; ++i) {
        tags.push_back(Tag(kPlaceObject2, Concat({{0x21}, U16(1), Text("n" + std::to_string(i))})));
    }
    const MovieListing listing = ListMovie(Movie(tags, true), "x.swf");
    ASSERT_EQ(listing.Placements.size(), 1000u);
    EXPECT_EQ(listing.NamedPlacements, 1000u);
    for (const NamedPlacement& p : listing.Placements) {
        EXPECT_EQ(p.CharacterId, 3);
        ASSERT_TRUE(p.Bitmap.has_value());
        EXPECT_EQ(p.Bitmap->Id, 1);
        // A move tag is 6 bytes plus its name (2 header, 1 flags, 2 depth and the NUL), so n42
        // takes 9 bytes. Only n0 counts its full placement tag.
        const std::size_t placement = p.Name == "n0" ? tags[3].size() : 6 + p.Name.size();
        EXPECT_EQ(p.SymbolBytes, placement + tags[0].size() + tags[1].size() + tags[2].size()) << p.Name;
    }
}

// Before version 6 names are in the author's code page: kept as bytes.
TEST(ListMovie, OldNamesKeptAsBytes) {
    const MovieListing listing =
        ListMovie(Movie({Tag(kPlaceObject2, PlacementBody(1, 1, "caf\xE9"))}, false, 5), "old.swf");
    ASSERT_EQ(listing.Placements.size(), 1u);
    EXPECT_EQ(listing.Placements[0].Name, "caf\xE9");
}

TEST(BitmapKind, TextsAndKeys) {
    EXPECT_EQ(BitmapKindText(BitmapKind::JpegAlpha), "JPEG + alpha");
    EXPECT_EQ(BitmapKindKey(BitmapKind::JpegAlpha), "jpeg+alpha");
    EXPECT_EQ(BitmapKindText(BitmapKind::Lossless), "lossless");
    // JpegBitmapKind answers from a tag code alone, and gives no kind for codes outside the JPEG
    // tags, such as 2.
    EXPECT_EQ(JpegBitmapKind(35), BitmapKind::JpegAlpha);
    EXPECT_EQ(JpegBitmapKind(2), std::nullopt);
}

}  // namespace
}  // namespace veldrin
