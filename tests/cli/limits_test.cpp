// Images that claim more than they hold, or are cut short, through
// veldrin-pack: each refused with one line naming the file, nothing written
// and no file changed; and the memory of decoded pixels measured in the
// child that packs them.

#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "blank_images.h"
#include "cli_fixture.h"
#include "row_name.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace veldrin::test;
using Bytes = std::vector<std::uint8_t>;

Bytes CorpusBytes(const std::string& pName) { return ReadFile(Corpus(pName)); }

std::size_t Find(const Bytes& pData, const Bytes& pWhat, std::size_t pFrom = 0) {
    return static_cast<std::size_t>(
        std::search(pData.begin() + static_cast<std::ptrdiff_t>(pFrom), pData.end(), pWhat.begin(), pWhat.end()) -
        pData.begin());
}

// A PNG of a few hundred bytes whose header says 16384 x 16384 RGBA.
Bytes PngClaimingHuge() {
    Bytes png = MakePng(16, 16, Bytes(16 * 16 * 4, 0x40));
    png[16] = 0;
    png[17] = 0;
    png[18] = 0x40;
    png[19] = 0;
    std::copy(png.begin() + 16, png.begin() + 20, png.begin() + 20);
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) {
        png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return png;
}

// hopper.jpg (6 KB) with a frame header saying 16384 x 16384.
Bytes JpegClaimingHuge() { return JpegClaiming(CorpusBytes("jpeg/hopper.jpg"), 16384, 16384); }

// hopper.gif (15 KB) with its screen and its frame at 16384 x 16384.
Bytes GifClaimingHuge() { return GifClaiming(CorpusBytes("gif/hopper.gif"), 16384, 16384); }

// hopper.jpg with an Exif segment holding a whole small JPEG (a thumbnail,
// with a scan and an end of image of its own) before its frame.
Bytes JpegWithThumbnail() {
    const Bytes hopper = CorpusBytes("jpeg/hopper.jpg");
    const Bytes thumbnail = BlankJpeg(16, 16);
    Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), thumbnail.begin(), thumbnail.end());
    app1[2] = static_cast<std::uint8_t>((app1.size() - 2) >> 8);
    app1[3] = static_cast<std::uint8_t>(app1.size() - 2);
    Bytes jpeg(hopper.begin(), hopper.begin() + 2);
    jpeg.insert(jpeg.end(), app1.begin(), app1.end());
    jpeg.insert(jpeg.end(), hopper.begin() + 2, hopper.end());
    return jpeg;
}

// A byte between two header segments (libjpeg warns and decodes).
Bytes WithStrayByteBeforeTables(Bytes pJpeg) {
    pJpeg.insert(pJpeg.begin() + static_cast<std::ptrdiff_t>(Find(pJpeg, {0xFF, 0xDB}, Find(pJpeg, {0xFF, 0xD9}))), 0);
    return pJpeg;
}

// The file cut halfway into its own scan (after the thumbnail's end of image).
Bytes CutInItsScan(const Bytes& pJpeg) {
    const std::size_t scan = Find(pJpeg, {0xFF, 0xDA}, Find(pJpeg, {0xFF, 0xC0}));
    return Bytes(pJpeg.begin(), pJpeg.begin() + static_cast<std::ptrdiff_t>(scan + (pJpeg.size() - scan) / 2));
}

Bytes Half(const Bytes& pData) {
    return Bytes(pData.begin(), pData.begin() + static_cast<std::ptrdiff_t>(pData.size() / 2));
}

// Every file under pFolder and its bytes.
std::map<fs::path, Bytes> Contents(const fs::path& pFolder) {
    std::map<fs::path, Bytes> contents;
    for (const auto& entry : fs::recursive_directory_iterator(pFolder)) {
        if (entry.is_regular_file()) {
            contents[entry.path()] = ReadFile(entry.path());
        }
    }
    return contents;
}

struct LimitRow {
    std::string Name;
    std::string File;
    Bytes Data;
    std::vector<std::string> Options;
    std::string Message;  // standard error, whole
};
void PrintTo(const LimitRow& pRow, std::ostream* pOut) { *pOut << pRow.Name; }

class ImageLimits : public PackFolder, public ::testing::WithParamInterface<LimitRow> {};

TEST_P(ImageLimits, AreRefusedNamingTheFileAndNothingChanges) {
    const LimitRow& row = GetParam();
    WriteFile(m_dir / row.File, row.Data);
    Image("before.png");
    WriteFile(m_dir / "lib.swf", {'o', 'l', 'd'});
    const std::map<fs::path, Bytes> before = Contents(m_dir.Path());
    std::vector<std::string> args = row.Options;
    args.insert(args.end(), {"-o", "lib.swf", "before.png", row.File});
    const PackRun run = Pack(args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, row.Message);
    EXPECT_TRUE(Contents(m_dir.Path()) == before) << "a file changed";
}

INSTANTIATE_TEST_SUITE_P(
    Pack, ImageLimits,
    ::testing::Values(
        LimitRow{"PngDeclaring16384Squared",
                 "huge.png",
                 PngClaimingHuge(),
                 {},
                 "veldrin-pack: huge.png: truncated PNG data: 22 bytes of pixel data cannot hold 16384x16384 px\n"},
        LimitRow{"JpegDeclaring16384Squared",
                 "huge.jpg",
                 JpegClaimingHuge(),
                 {},
                 "veldrin-pack: huge.jpg: truncated JPEG data: 6003 bytes of pixel data cannot hold 16384x16384 px\n"},
        LimitRow{"GifDeclaring16384Squared",
                 "huge.gif",
                 GifClaimingHuge(),
                 {},
                 "veldrin-pack: huge.gif: truncated GIF data: 14406 bytes of pixel data cannot hold 16384x16384 px\n"},
        LimitRow{"GifCutShort",
                 "cut.gif",
                 Half(CorpusBytes("gif/hopper.gif")),
                 {},
                 "veldrin-pack: cut.gif: truncated GIF data\n"},
        LimitRow{"JpegWithAThumbnailCutInItsScan",
                 "cut.jpg",
                 CutInItsScan(JpegWithThumbnail()),
                 {},
                 "veldrin-pack: cut.jpg: truncated JPEG data (Premature end of JPEG file)\n"},
        LimitRow{"JpegWithAThumbnailCutInItsScanKept",
                 "cut.jpg",
                 CutInItsScan(JpegWithThumbnail()),
                 {"--keep-jpeg"},
                 "veldrin-pack: cut.jpg: truncated JPEG data (Premature end of JPEG file)\n"},
        // The decoder keeps only its first warning's text, here the stray
        // byte's: the missing end of image after the file's own scan tells.
        LimitRow{"JpegWithAThumbnailAndAStrayByteCutInItsScan",
                 "cut.jpg",
                 CutInItsScan(WithStrayByteBeforeTables(JpegWithThumbnail())),
                 {"--keep-jpeg"},
                 "veldrin-pack: cut.jpg: truncated JPEG data (no end of image after Corrupt JPEG data: 1 extraneous "
                 "bytes before marker 0xdb)\n"}),
    RowName());

// veldrin-pack run in pFolder with its output thrown away; its exit status
// and the most memory it held at once (getrusage's peak resident set).
struct MeasuredRun {
    int Status = -1;
    std::uint64_t PeakBytes = 0;
};

MeasuredRun RunPackMeasured(const std::vector<std::string>& pArgs, const fs::path& pFolder) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) {
            ::_exit(125);
        }
        ExecPack(pArgs, pFolder);
    }
    MeasuredRun run;
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // Linux gives KiB
    return run;
}

constexpr std::uint64_t kMiB = 1 << 20;

// Four files claiming 16384 x 16384 (1 GiB of pixels each) with four jobs:
// refused from their headers and data, so memory stays that of a few small
// files (about 10 MiB) rather than 4 GiB.
TEST_F(PackFolder, FilesTooShortForTheirPixelsCostNoPixelMemory) {
    WriteFile(m_dir / "a.png", PngClaimingHuge());
    WriteFile(m_dir / "b.jpg", JpegClaimingHuge());
    WriteFile(m_dir / "c.gif", GifClaimingHuge());
    WriteFile(m_dir / "d.png", PngClaimingHuge());
    const MeasuredRun run =
        RunPackMeasured({"-j", "4", "-o", "lib.swf", "a.png", "b.jpg", "c.gif", "d.png"}, m_dir.Path());
    EXPECT_EQ(run.Status, 1);
    EXPECT_LT(run.PeakBytes, 256 * kMiB);
    EXPECT_FALSE(Exists("lib.swf"));
}

}  // namespace
}  // namespace veldrin
