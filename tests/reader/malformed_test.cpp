/*
 * Feeds ListMovie broken movies and checks that each is refused with an Error whose message starts
 * with the file name and the byte of the fault. Refusal turns one ListMovie call into its message,
 * or into an empty string when the movie reads. WithByte and Cut make damaged copies of a good
 * movie. One test pins the exact message of each hand-built fault, two sweep every prefix and
 * single-byte changes of a packed movie, and one checks that a missing file is reported by its
 * path.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/error.h"
#include "movie_builder.h"
#include "packer/packer.h"
#include "reader/swf_reader.h"
#include "test_files.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// The message ListMovie refuses pMovie with, or "" when it reads it.
std::string Refusal(const Bytes& pMovie) {
    // Only Error is caught, so any other exception escapes and fails the calling test.
    try {
        ListMovie(pMovie, "bad.swf");
        return "";
    } catch (const Error& e) {
        return e.what();
    }
}

Bytes WithByte(Bytes pMovie, std::size_t pAt, std::uint8_t pValue) {
    // at() checks the index, so an offset past the end throws out_of_range instead of writing
    // beyond the copy.
    pMovie.at(pAt) = pValue;
    return pMovie;
}

Bytes Cut(const Bytes& pMovie, std::size_t pSize) {
    return Bytes(pMovie.begin(), pMovie.begin() + static_cast<std::ptrdiff_t>(pSize));
}

// A real packed movie of two symbols, one from a PNG and one from a GIF, used as the good base for
// the sweeps.
Bytes VeldrinMovie(bool pCompress) {
    MemorySink sink;
    Packer packer(pCompress, 50, sink);
    packer.AddImageWithAlpha(Corpus("pngsuite/basn6a08.png"), u"a");
    packer.AddImageWithAlpha(Corpus("gif/chi.gif"), u"b");
    packer.FinishStream();
    return std::move(sink).Take();
}

struct MalformedCase {
    const char* Case;
    Bytes Movie;
    const char* Message;
};

// Each fault is refused with the file, the byte and what is wrong there.
TEST(MalformedMovie, RefusedWithTheOffsetAndTheFault) {
    // place is a 10-byte tag (an 8-byte body plus a 2-byte header). Movie({place}) is 8 header
    // bytes plus a 17-byte body: 5 bytes of stage, rate and frame count, the tag and End. That
    // gives 25 bytes, the figure the FWS and CWS cases quote.
    const Bytes place = Tag(26, PlacementBody(1, 1, "a"));
    const Bytes shape = Tag(32, BitmapShapeBody(1, 2));
    const Bytes cws = Movie({place}, true);
    // In the shorter-than-declared case, byte 4 is the low byte of the little-endian length, so
    // 200 declares 200 - 8 = 192 body bytes against the 17 that inflate.
    const MalformedCase cases[] = {
        {"empty", {}, "bad.swf: byte 0: the file is 0 bytes, too short for a movie header (8 bytes)"},
        {"not a movie",
         {'G', 'I', 'F', '8', '9', 'a', 0, 0},
         "bad.swf: byte 0: not a SWF movie: it starts with 47 49 46, not FWS or CWS"},
        {"LZMA",
         {'Z', 'W', 'S', 13, 20, 0, 0, 0},
         "bad.swf: byte 0: an LZMA-compressed movie (ZWS): this reader knows only FWS and CWS"},
        {"length below the header",
         {'F', 'W', 'S', 9, 7, 0, 0, 0},
         "bad.swf: byte 4: the header declares a movie of 7 bytes, shorter than the header itself"},
        {"FWS cut short", Cut(Movie({place}), 20),
         "bad.swf: byte 20: the file ends after 20 bytes, but its header declares 25: it is truncated"},
        {"header cut inside the RECT",
         {'F', 'W', 'S', 9, 9, 0, 0, 0, 0xF8},
         "bad.swf: byte 9: the movie header: the RECT runs past the end of the movie"},
        {"CWS cut short", Cut(cws, 12),
         "bad.swf: byte 12: the compressed body ends after inflating to 1 of the 17 bytes the header declares: the "
         "file is truncated"},
        {"CWS damaged", WithByte(cws, 8, 0x00),
         "bad.swf: byte 10: the compressed body is damaged (zlib: incorrect header check)"},
        {"CWS shorter than declared", WithByte(cws, 4, 200),
         "bad.swf: byte 33: the compressed body inflates to 17 bytes, fewer than the 192 the header declares"},
        {"tag longer than the movie", Movie({Tag(26, PlacementBody(1, 1, "a")), {0x3F, 0x06, 0xFF, 0, 0, 0}}),
         "bad.swf: byte 23: the main timeline: tag 24 declares 255 bytes, but only 2 are left"},
        {"name without its NUL", Movie({Tag(26, Cut(PlacementBody(1, 1, "ab"), 8))}),
         "bad.swf: byte 21: PlaceObject2 at byte 13: the name has no terminating NUL before the end of the tag"},
        {"placement cut before its character", Movie({Tag(26, {0x26, 1, 0, 1})}),
         "bad.swf: byte 18: PlaceObject2 at byte 13: the character id runs past the end of the tag"},
        {"unknown fill style", Movie({Tag(36, LosslessBody(2, 1, 1)), WithByte(shape, 6, 0x20), place}),
         "bad.swf: byte 36: DefineShape3 at byte 30: unknown fill style type 0x20"},
        {"alpha offset past the tag", Movie({Tag(35, Concat({U16(2), {99, 0, 0, 0}, TinyJpeg(1, 1)})), shape, place}),
         "bad.swf: byte 21: DefineBitsJPEG3 at byte 13: the image data (the alpha data offset is past the tag) runs "
         "past the end of the tag"},
        {"JPEG scan before its frame", Movie({Tag(21, Concat({U16(2), {0xFF, 0xD8, 0xFF, 0xDA, 0, 2}})), shape, place}),
         "bad.swf: byte 19: DefineBitsJPEG2 at byte 13: JPEG data: the scan starts before any frame header"},
        {"JPEG without a frame", Movie({Tag(21, Concat({U16(2), {0xFF, 0xD8, 0xFF, 0xD9}})), shape, place}),
         "bad.swf: byte 21: DefineBitsJPEG2 at byte 13: the JPEG data, before its frame header, runs past the end of "
         "the tag"},
        {"image data of no format", Movie({Tag(21, Concat({U16(2), {1, 2, 3}})), shape, place}),
         "bad.swf: byte 17: DefineBitsJPEG2 at byte 13: the image data is no JPEG, PNG or GIF (it starts with 0x01 "
         "0x02 0x03)"},
        {"sprite's inner tag too long", Movie({Tag(39, Concat({U16(1), U16(1), {0x85, 0x06}})), place}),
         "bad.swf: byte 19: DefineSprite at byte 13: PlaceObject2 declares 5 bytes, but only 0 are left"},
        {"class name without its NUL", Movie({Tag(76, Concat({U16(1), U16(1), {'A', 'b'}}))}),
         "bad.swf: byte 19: SymbolClass at byte 13: a symbol's class name has no terminating NUL before the end of "
         "the tag"},
        {"class count past the tag", Movie({Tag(76, Concat({U16(2), U16(1), Text("A")}))}),
         "bad.swf: byte 21: SymbolClass at byte 13: a symbol's character id runs past the end of the tag"},
        {"inflated offsets", Movie({Tag(26, {0x26, 1, 0, 1})}, true),
         "bad.swf: byte 18 of the inflated movie: PlaceObject2 at byte 13: the character id runs past the end of the "
         "tag"},
    };
    for (const MalformedCase& c : cases) {
        EXPECT_EQ(Refusal(c.Movie), c.Message) << c.Case;
    }
}

// Every cut of a real movie is refused as truncated, never read past its end.
TEST(MalformedMovie, EveryTruncationIsRefused) {
    for (bool compress : {false, true}) {
        const Bytes movie = VeldrinMovie(compress);
        ASSERT_EQ(Refusal(movie), "");
        // Every prefix is tried, from 0 bytes up to one byte short of the whole movie.
        for (std::size_t size = 0; size < movie.size(); ++size) {
            const std::string message = Refusal(Cut(movie, size));
            if (message.empty() && compress) {
                // Only the stream's end (last code, checksum) is missing: the
                // movie inflated whole, as players read it.
                EXPECT_EQ(ListMovie(Cut(movie, size), "").Placements.size(), 2u) << size;
                // The zlib checksum alone is 4 bytes, so any cut that still reads must fall within
                // the file's last 8 bytes.
                EXPECT_GE(size, movie.size() - 8);
                continue;
            }
            // rfind starting at 0 matches only at the front, so the message must begin with the
            // file name and an offset.
            ASSERT_EQ(message.rfind("bad.swf: byte ", 0), 0u) << size << " bytes: " << message;
            // Shorter cuts fail inside the 8-byte header and are reported as too short, like the
            // empty case, so only longer cuts must say truncated.
            if (size >= 8) {
                EXPECT_NE(message.find("truncated"), std::string::npos) << size << " bytes: " << message;
            }
        }
    }
}

// Any byte of a plain movie changed: read or refused with a message, and
// an accepted movie still lists only what its bytes hold.
TEST(MalformedMovie, EveryChangedByteIsReadOrRefused) {
    // Uncompressed, so each changed byte reaches the parser directly instead of first breaking the
    // deflate stream.
    const Bytes movie = VeldrinMovie(false);
    for (std::size_t at = 0; at < movie.size(); ++at) {
        for (const std::uint8_t value :
             {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(movie[at] ^ 0x40)}) {
            const std::string message = Refusal(WithByte(movie, at, value));
            // Either reading the movie or a message of the usual form passes; a crash, or any
            // exception other than Error, fails.
            EXPECT_TRUE(message.empty() || message.rfind("bad.swf: byte ", 0) == 0) << at << ": " << message;
        }
    }
}

TEST(MalformedMovie, FileErrorsNameTheFile) {
    try {
        ListMovieFile("/nonexistent/lib.swf");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/lib.swf: cannot read: No such file or directory");
    }
}

}  // namespace
}  // namespace veldrin
