// --encoding and --keep-jpeg through veldrin-pack: the kind of bitmap tag each
// image gets, the default left as it was, and JPEG files kept or refused aloud.
#include "cli_fixture.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

// Two PNGs, a GIF and a JPEG from the test corpus, so one run shows how each kind of source is
// encoded.
class EncodingChoice : public PackFolder {
protected:
    void SetUp() override {
        Image("a.png", "pngsuite/basn6a08.png");
        Image("b.gif", "gif/transparent.gif");
        Image("c.jpg", "jpeg/hopper.jpg");
        Image("d.png", "pngsuite/basn3p02.png");  // four flat colours
    }
    // The bitmap tag code of each image, in movie order.
    std::vector<std::uint16_t> BitmapTags(const std::string& pMovie) const {
        std::vector<std::uint16_t> codes;
        for (const Tag& tag : SplitTags(PlainMovie(pMovie), 8 + 45)) {
            // In SWF, codes 21, 35 and 36 are DefineBitsJPEG2, DefineBitsJPEG3 and
            // DefineBitsLossless2; PlainMovie inflates a CWS movie first, so compressed output
            // reads the same way.
            if (tag.Code == 21 || tag.Code == 35 || tag.Code == 36) {
                codes.push_back(tag.Code);
            }
        }
        return codes;
    }
    const Tag BitmapTag(const std::string& pMovie, std::size_t pIndex) const {
        std::size_t seen = 0;
        for (const Tag& tag : SplitTags(PlainMovie(pMovie), 8 + 45)) {
            // seen advances only on a bitmap tag, since && skips the increment otherwise: for
            // pIndex 1 and tags 35, 36, the first compares 0 and moves seen to 1, the second
            // compares 1 and is returned. Past the last bitmap an empty Tag comes back.
            if ((tag.Code == 21 || tag.Code == 35 || tag.Code == 36) && seen++ == pIndex) {
                return tag;
            }
        }
        return {};
    }
};

TEST_F(EncodingChoice, EachEncodingGivesItsTag) {
    // The default and jpeg give 35 for every source, PNG and GIF included; lossless gives 36 and
    // png 21. Under auto the four-colour PNG goes lossless while the JPEG stays 35.
    const struct {
        std::vector<std::string> Args;
        std::vector<std::uint16_t> Tags;
    } cases[] = {
        {{"-o", "lib.swf", "a.png", "b.gif", "c.jpg"}, {35, 35, 35}},
        {{"--encoding=jpeg", "-o", "lib.swf", "a.png", "b.gif", "c.jpg"}, {35, 35, 35}},
        {{"--encoding=lossless", "-o", "lib.swf", "a.png", "b.gif", "c.jpg"}, {36, 36, 36}},
        {{"--encoding", "png", "-o", "lib.swf", "a.png", "b.gif", "c.jpg"}, {21, 21, 21}},
        {{"-c", "--encoding=auto", "-o", "lib.swf", "d.png", "c.jpg"}, {36, 35}},
    };
    for (const auto& c : cases) {
        const PackRun run = Pack(c.Args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(BitmapTags("lib.swf"), c.Tags) << c.Args[1];
    }
}

TEST_F(EncodingChoice, JpegIsTheDefaultByteForByte) {
    ASSERT_EQ(Pack({"-o", "default.swf", "a.png", "c.jpg"}).Status, 0);
    ASSERT_EQ(Pack({"--encoding=jpeg", "-o", "jpeg.swf", "a.png", "c.jpg"}).Status, 0);
    // Identical files, not just the same tag codes: the default must take exactly the jpeg path.
    EXPECT_EQ(ReadFile(m_dir / "default.swf"), ReadFile(m_dir / "jpeg.swf"));
}

TEST_F(EncodingChoice, WrongValuesAreUsageErrors) {
    const struct {
        std::vector<std::string> Args;
        std::string ErrLine;
    } cases[] = {
        {{"--encoding=gif", "-o", "lib.swf"}, "veldrin-pack: --encoding takes jpeg, lossless, png or auto, not 'gif'"},
        {{"--encoding=", "-o", "lib.swf"}, "veldrin-pack: --encoding takes jpeg, lossless, png or auto, not ''"},
        {{"--encoding=png", "--encoding=auto", "-o", "lib.swf"}, "veldrin-pack: --encoding is given more than once"},
        {{"--keep-jpeg=yes", "-o", "lib.swf"}, "veldrin-pack: --keep-jpeg takes no value"},
        {{"--list=x.swf", "--keep-jpeg"},
         "veldrin-pack: --list reads one movie: it takes no images and no packing options"},
    };
    for (const auto& c : cases) {
        const PackRun run = Pack(c.Args);
        // Each case fails as a usage error before any packing, so lib.swf is never created.
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.ErrLine(), c.ErrLine);
        EXPECT_FALSE(Exists("lib.swf"));
    }
}

// The file's scan data goes into the movie unchanged, behind an opaque alpha plane.
TEST_F(EncodingChoice, KeepJpegStoresTheEntropyCodedData) {
    const PackRun run = Pack({"--keep-jpeg", "-o", "lib.swf", "c.jpg"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const Tag tag = BitmapTag("lib.swf", 0);
    ASSERT_EQ(tag.Code, 35);
    // A code-35 body holds the character id in bytes 0 to 1, then a 4-byte count of JPEG bytes;
    // the JPEG runs from byte 6 for that count and the zlib alpha plane follows.
    const std::uint32_t offset = Le(tag.Body, 2, 4);
    const std::vector<std::uint8_t> jpeg(tag.Body.begin() + 6, tag.Body.begin() + 6 + offset);
    const std::vector<std::uint8_t> file = ReadFile(m_dir / "c.jpg");
    const std::vector<std::uint8_t> sos = {0xFF, 0xDA};
    const auto keptScan = std::search(jpeg.begin(), jpeg.end(), sos.begin(), sos.end());
    // Matching starts at the first 0xFF 0xDA (start of scan) in each, so markers before the scan
    // may differ while the coded data from there to the end of the kept JPEG must be the same
    // bytes.
    const auto fileScan = std::search(file.begin(), file.end(), sos.begin(), sos.end());
    ASSERT_NE(keptScan, jpeg.end());
    EXPECT_TRUE(std::equal(keptScan, jpeg.end(), fileScan, fileScan + (jpeg.end() - keptScan)));
    // One 0xFF per pixel of the 128 by 128 image: fully opaque.
    EXPECT_EQ(Inflate(tag.Body, 6 + offset), std::vector<std::uint8_t>(128 * 128, 0xFF));
}

// A JPEG that cannot be kept is encoded and the user told; --strict makes it an error.
TEST_F(EncodingChoice, KeepJpegSaysWhichFilesItCouldNotKeep) {
    Image("cmyk.jpg", "jpeg/pil_sample_cmyk.jpg");
    PackRun run = Pack({"--keep-jpeg", "-o", "lib.swf", "cmyk.jpg", "c.jpg"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "veldrin-pack: warning: cmyk.jpg: encoded afresh, not kept as it is (CMYK)\n");
    EXPECT_EQ(BitmapTags("lib.swf"), (std::vector<std::uint16_t>{35, 35}));

    // Here the keepable file comes first, so --strict must fail the whole run at the later file
    // and leave no movie behind.
    run = Pack({"--strict", "--keep-jpeg", "-o", "strict.swf", "c.jpg", "cmyk.jpg"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "veldrin-pack: cmyk.jpg: cannot be kept as it is (CMYK)\n");
    EXPECT_FALSE(Exists("strict.swf"));
}

}  // namespace
}  // namespace veldrin
