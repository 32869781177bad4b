// What veldrin-pack shows and writes besides the movie: the progress line on
// a terminal, the manifest, and the listing of a movie.
#include <regex>

#include "cli/progress.h"
#include "cli_fixture.h"
#include "reader/swf_reader.h"

namespace veldrin {
namespace {

using namespace veldrin::test;
using Bytes = std::vector<std::uint8_t>;

// The fixture puts three image files in photos/, so packing "photos" yields the placements a, b
// and c; the listing test below expects them at 32x32, 128x128 and 200x150.
class Output : public PackFolder {
protected:
    void SetUp() override {
        Image("photos/a.png");
        Image("photos/b.jpg", "jpeg/hopper.jpg");
        Image("photos/c.gif", "gif/transparent.gif");
    }
};

// On a terminal: one line redrawn in place, "[n/total] path  seconds s",
// ended once packing ends. Through a pipe, or with --quiet: nothing.
TEST_F(Output, ProgressOnlyOnATerminal) {
    const PackRun terminal = RunPackOnTerminal({"-j1", "-o", "lib.swf", "photos"}, m_dir.Path());
    EXPECT_EQ(terminal.Status, 0) << terminal.Out;
    // The pattern pins the last redraw: a carriage return, [3/3] with the last path, the seconds
    // with one decimal, ESC [K to clear the rest of the row, then \r\n, because the
    // pseudo-terminal turns the final newline into \r\n.
    EXPECT_TRUE(std::regex_search(terminal.Out, std::regex(R"(\r\[3/3\] photos/c\.gif  \d+\.\d s\x1b\[K\r\n$)")))
        << terminal.Out;
    // The only newline must be the last byte, so every earlier redraw went back with \r alone.
    EXPECT_EQ(terminal.Out.find('\n'), terminal.Out.size() - 1) << "one line, redrawn: " << terminal.Out;

    // Standard output and standard error share the terminal here, so an empty Out means --quiet
    // printed nothing at all.
    const PackRun quiet = RunPackOnTerminal({"--quiet", "-o", "lib.swf", "photos"}, m_dir.Path());
    EXPECT_EQ(quiet.Status, 0);
    EXPECT_EQ(quiet.Out, "");

    // Without a terminal the progress line must not appear, so standard error stays empty.
    const PackRun pipe = Pack({"-o", "lib.swf", "photos"});
    EXPECT_EQ(pipe.Status, 0);
    EXPECT_EQ(pipe.Err, "");
}

// An error ends the progress line first, so that it is read on its own line.
TEST_F(Output, ErrorAfterProgressStartsItsOwnLine) {
    // A fourth file that is not an image makes the pack fail after some of the others have been
    // drawn.
    Text("photos/d.png", "broken");
    const PackRun terminal = RunPackOnTerminal({"-j1", "-o", "lib.swf", "photos"}, m_dir.Path());
    EXPECT_EQ(terminal.Status, 1);
    // The count before the error is left open, anything from 1 to 3 of 4. What must hold is that
    // the progress line ends with \r\n before the error message starts.
    EXPECT_TRUE(std::regex_search(terminal.Out,
                                  std::regex(R"(\[[1-3]/4\] photos/\w\.\w+  \d+\.\d s\x1b\[K\r\n)"
                                             R"(veldrin-pack: photos/d\.png: not a PNG, JPEG or GIF image\r\n$)")))
        << terminal.Out;
}

// One row of the table below: the arguments to ProgressLine::Text and the line it must return. In
// the first and last rows Columns is 0, and there the whole text comes back uncut.
struct ProgressText {
    std::size_t Count, Total;
    const char* Path;
    double Seconds;
    std::size_t Columns;
    const char* Line;
};

// Long paths are shortened from the start to fit the terminal, never inside
// a UTF-8 character, and the last column stays free.
TEST(ProgressLine, TextFitsTheTerminal) {
    // Widths are counted in bytes, and the last column is left free. With 30 columns, 29 are
    // usable: 6 for "[1/2] ", 7 for "  0.0 s" and 16 for ".../an/image.png". With 23 columns the
    // path gets 9 bytes: "...", the two-byte character and ".png". With 22 it gets 8, the
    // character no longer fits whole, and only "....png" remains.
    const ProgressText cases[] = {
        {37, 2000, "photos/x.png", 1.23, 0, "[37/2000] photos/x.png  1.2 s"},
        {37, 2000, "photos/x.png", 1.23, 80, "[37/2000] photos/x.png  1.2 s"},
        {1, 2, "a/very/long/path/to/an/image.png", 0.04, 30, "[1/2] .../an/image.png  0.0 s"},
        {1, 2, "d/\xC3\xA9t\xC3\xA9.png", 3, 23, "[1/2] ...\xC3\xA9.png  3.0 s"},
        {1, 2, "d/\xC3\xA9t\xC3\xA9.png", 3, 22, "[1/2] ....png  3.0 s"},
        {1, 2, "tab\there.png", 3, 0, "[1/2] tab\\there.png  3.0 s"},
    };
    for (const ProgressText& c : cases) {
        EXPECT_EQ(ProgressLine::Text(c.Count, c.Total, c.Path, c.Seconds, c.Columns), c.Line) << c.Path;
    }
}

// The manifest is written with the movie, never without it.
TEST_F(Output, ManifestOnlyWithTheMovie) {
    // Packing a single file, the manifest keys come in a fixed order. Only the byte counts vary,
    // so they are taken from the listing of the written movie.
    ASSERT_EQ(Pack({"-o", "lib.swf", "--manifest", "lib.json", "photos/a.png"}).Status, 0);
    const MovieListing listing = ListMovieFile(m_dir / "lib.swf");
    ASSERT_EQ(listing.Placements.size(), 1u);
    const NamedPlacement& a = listing.Placements[0];
    const std::string expected =
        "{\n  \"movie\": \"lib.swf\",\n  \"file_bytes\": " + std::to_string(listing.FileBytes) +
        ",\n  \"compressed\": false,\n  \"images\": [\n    {\"name\": \"a\", \"source\": "
        "\"photos/a.png\", \"width\": 32, \"height\": 32, \"bitmap_id\": 1, \"shape_id\": 2, "
        "\"sprite_id\": 3, \"depth\": 1, \"kind\": \"jpeg+alpha\", \"bitmap_bytes\": " +
        std::to_string(a.Bitmap->Bytes) + ", \"symbol_bytes\": " + std::to_string(a.SymbolBytes) +
        ", \"frames\": 1}\n  ]\n}\n";
    EXPECT_EQ(Slurp(m_dir / "lib.json"), expected);

    // With -c and no inputs, the manifest is still written, with "compressed": true and an empty
    // image list; the --manifest=file form is accepted as well.
    ASSERT_EQ(Pack({"-o", "empty.swf", "--manifest=empty.json", "-c"}).Status, 0);
    EXPECT_EQ(Slurp(m_dir / "empty.json"), "{\n  \"movie\": \"empty.swf\",\n  \"file_bytes\": " +
                                               std::to_string(ReadFile(m_dir / "empty.swf").size()) +
                                               ",\n  \"compressed\": true,\n  \"images\": []\n}\n");

    // One broken input fails the whole run, and neither the movie nor the manifest is left behind.
    Text("photos/broken.png", "broken");
    const PackRun failed = Pack({"-o", "bad.swf", "--manifest", "bad.json", "photos"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_FALSE(Exists("bad.swf"));
    EXPECT_FALSE(Exists("bad.json"));
}

TEST_F(Output, ListShowsVeldrinsMovies) {
    // Runs once uncompressed and once with -c. The compressed header line adds the inflated size
    // from the listing.
    for (const char* compress : {"", "-c"}) {
        std::vector<std::string> args = {"-o", "lib.swf", "photos"};
        if (*compress != '\0') {
            args.emplace_back(compress);
        }
        ASSERT_EQ(Pack(args).Status, 0);
        const std::string size = std::to_string(ReadFile(m_dir / "lib.swf").size());
        const MovieListing listing = ListMovieFile(m_dir / "lib.swf");
        const std::string first =
            *compress != '\0' ? "lib.swf: CWS version 9, " + size + " bytes (" + std::to_string(listing.MovieBytes) +
                                    " inflated), 1 frame, 3 named placements\n"
                              : "lib.swf: FWS version 9, " + size + " bytes, 1 frame, 3 named placements\n";
        const PackRun run = Pack({"--list", "lib.swf"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        const auto bytes = [&](std::size_t k) { return std::to_string(listing.Placements[k].Bitmap->Bytes); };
        const std::string pad = [&] { return std::string(); }();
        std::string expected = first + " depth  sprite frames          size  kind                  bytes  name\n";
        char row[160];
        // Sprite ids go 3, 6, 9 because each placement takes three ids, its bitmap, shape and
        // sprite; the JSON check below shows 4, 5 and 6 for b.
        const char* const rows[][4] = {
            {"1", "3", "32x32", "a"}, {"2", "6", "128x128", "b"}, {"3", "9", "200x150", "c"}};
        for (std::size_t k = 0; k < 3; ++k) {
            // The widths mirror the listing's columns: depth 6, sprite 7, frames 6, size 13, kind
            // 16 left-aligned, bytes 10.
            std::snprintf(row, sizeof row, "%6s %7s %6s %13s  %-16s %10s  %s\n", rows[k][0], rows[k][1], "1",
                          rows[k][2], "JPEG + alpha", bytes(k).c_str(), rows[k][3]);
            expected += row;
        }
        EXPECT_EQ(run.Out, expected);
        // The --list=file form with --json. Only fragments are searched, not the whole text.
        const PackRun json = Pack({"--list=lib.swf", "--json"});
        EXPECT_EQ(json.Status, 0);
        EXPECT_NE(json.Out.find("\"signature\": \"" + std::string(*compress != '\0' ? "CWS" : "FWS") + "\""),
                  std::string::npos);
        // For placement b, character_id equals sprite_id, 6.
        EXPECT_NE(json.Out.find("{\"name\": \"b\", \"depth\": 2, \"frame\": 1, \"character_id\": 6, \"sprite_id\": 6, "
                                "\"shape_id\": 5, \"bitmap_id\": 4, \"width\": 128, \"height\": 128, \"kind\": "
                                "\"jpeg+alpha\", \"bitmap_bytes\": " +
                                bytes(1)),
                  std::string::npos)
            << json.Out;
        EXPECT_NE(json.Out.find("\"frames\": 1, \"class\": null, \"bitmap_class\": null}"), std::string::npos)
            << json.Out;
    }
}

// Cut short or damaged: status 1 and one line naming the file and the byte.
TEST_F(Output, ListRefusesBrokenMovies) {
    ASSERT_EQ(Pack({"-o", "plain.swf", "photos"}).Status, 0);
    ASSERT_EQ(Pack({"-c", "-o", "packed.swf", "photos"}).Status, 0);
    const Bytes plain = ReadFile(m_dir / "plain.swf");
    const Bytes packed = ReadFile(m_dir / "packed.swf");
    // Both cut copies keep their first 1000 bytes, which is where the messages say the data ran
    // out.
    WriteFile(m_dir / "cut.swf", Bytes(plain.begin(), plain.begin() + 1000));
    WriteFile(m_dir / "cutc.swf", Bytes(packed.begin(), packed.begin() + 1000));
    // 53 + 12 = 65, the byte the error names. Zeroing it makes the image data begin 0x00 0xD8 0xFF
    // 0xE0.
    Bytes damaged = plain;
    damaged[53 + 12] = 0x00;  // the first JPEG's start-of-image marker
    WriteFile(m_dir / "damaged.swf", damaged);
    // An image file renamed as a movie must be refused at byte 0 because of its signature.
    WriteFile(m_dir / "image.swf", ReadFile(m_dir / "photos/a.png"));
    // Each message must match the whole of standard error. The compressed case uses \d+ because
    // how far inflating gets is not fixed.
    const std::pair<const char*, std::regex> cases[] = {
        {"cut.swf", std::regex("veldrin-pack: cut\\.swf: byte 1000: the file ends after 1000 bytes, but its header "
                               "declares " +
                               std::to_string(plain.size()) + ": it is truncated\n")},
        {"cutc.swf",
         std::regex(
             R"(veldrin-pack: cutc\.swf: byte 1000: the compressed body ends after inflating to \d+ of the \d+ bytes the header declares: the file is truncated
)")},
        {"damaged.swf",
         std::regex(
             R"(veldrin-pack: damaged\.swf: byte 65: DefineBitsJPEG3 at byte 53: the image data is no JPEG, PNG or GIF \(it starts with 0x00 0xD8 0xFF 0xE0\)
)")},
        {"image.swf",
         std::regex(R"(veldrin-pack: image\.swf: byte 0: not a SWF movie: it starts with 89 50 4E, not FWS or CWS
)")},
        {"none.swf", std::regex("veldrin-pack: none\\.swf: cannot read: No such file or directory\n")},
    };
    // Every broken or missing file gives status 1, one line on standard error, and nothing on
    // standard output.
    for (const auto& [file, message] : cases) {
        const PackRun run = Pack({"--list", file});
        EXPECT_EQ(run.Status, 1) << file;
        EXPECT_TRUE(std::regex_match(run.Err, message)) << run.Err;
        EXPECT_EQ(run.Out, "") << file;
    }
}

}  // namespace
}  // namespace veldrin
