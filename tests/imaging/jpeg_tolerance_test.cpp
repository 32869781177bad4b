// JPEG files as libjpeg takes them: stray bytes between segments, fill bytes,
// markers that stand alone, files cut short. The table at the end alters a
// real file row by row and takes TurboJPEG's own verdict on the same bytes as
// the expected one, so that the header check, the decoder and the keep-as-is
// rule take what the library takes and refuse what it refuses.

#include <jconfig.h>
#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "imaging_helpers.h"
#include "png_writer.h"
#include "temp_dir.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace veldrin::test;

// The offset of the first pMarker: entropy-coded data never holds FF and a
// marker code, so the first one found is a header segment's.
std::ptrdiff_t MarkerAt(const Bytes& pJpeg, std::uint8_t pMarker) {
    const Bytes marker = {0xFF, pMarker};
    const auto at = std::search(pJpeg.begin(), pJpeg.end(), marker.begin(), marker.end());
    EXPECT_NE(at, pJpeg.end()) << "no marker " << int{pMarker};
    return at - pJpeg.begin();
}

Bytes Inserted(Bytes pJpeg, std::ptrdiff_t pAt, const Bytes& pBytes) {
    pJpeg.insert(pJpeg.begin() + pAt, pBytes.begin(), pBytes.end());
    return pJpeg;
}

Bytes InsertedBefore(const Bytes& pJpeg, std::uint8_t pMarker, const Bytes& pBytes) {
    return Inserted(pJpeg, MarkerAt(pJpeg, pMarker), pBytes);
}

Bytes CutAt(const Bytes& pJpeg, std::ptrdiff_t pSize) { return Bytes(pJpeg.begin(), pJpeg.begin() + pSize); }

// The file a user met: the window's header check refused it ("no marker where
// a segment should start") although the decoder takes it.
TEST(JpegStrayBytes, AByteAfterApp0PassesTheHeaderCheck) {
    const Bytes hopper = ReadFileBytes(Corpus("jpeg/hopper.jpg"));
    TempDir dir;
    WriteFile(dir / "stray.jpg", InsertedBefore(hopper, 0xFE, {0x00}));  // APP0 ends where COM starts
    const ImageHeader header = ReadImageHeader(dir / "stray.jpg");
    EXPECT_EQ(header.Format, ImageFormat::Jpeg);
    EXPECT_EQ(header.Width, 128u);
    EXPECT_EQ(header.Height, 128u);
}

TEST(JpegStrayBytes, HeaderFaultsNameTheFileAndTheByte) {
    const Bytes hopper = ReadFileBytes(Corpus("jpeg/hopper.jpg"));
    Bytes longApp0 = hopper;
    longApp0[4] = 0xFF;
    longApp0[5] = 0xFF;
    const struct {
        const char* Name;
        Bytes Jpeg;
        const char* Message;
    } cases[] = {
        {"stray bytes up to the end", Inserted(CutAt(hopper, 20), 20, {0x00, 0x01}),
         "truncated JPEG data: byte 20: no marker where a segment should start (2 stray bytes up to the end of the "
         "data)"},
        {"a segment longer than the file", longApp0,
         "truncated JPEG data: byte 2: APP0 declares 65535 bytes, but only 6408 are left"},
        {"cut inside the frame header", CutAt(hopper, 205),
         "truncated JPEG data: byte 199: SOF0 declares 17 bytes, but only 4 are left"},
        {"a second start of image", InsertedBefore(hopper, 0xFE, {0x00, 0xFF, 0xD8}),
         "cannot decode JPEG: byte 21: a second start of image (SOI)"},
        {"the end of image before the frame", InsertedBefore(hopper, 0xC0, {0xFF, 0xFF, 0xD9}),
         "cannot decode JPEG: byte 200: no frame header before the end of the image (EOI)"},
    };
    TempDir dir;
    const fs::path file = dir / "fault.jpg";
    for (const auto& c : cases) {
        WriteFile(file, c.Jpeg);
        try {
            ReadImageHeader(file);
            ADD_FAILURE() << c.Name << ": accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), file.string() + ": " + c.Message) << c.Name;
        }
    }
}

// Adobe's CMYK is stored inverted, told by its APP14 segment; a byte before
// that segment once hid it and turned the colours round (a mean of 189, 169,
// 166 instead of 30, 5, 7).
TEST(JpegStrayBytes, AByteBeforeTheAdobeSegmentKeepsCmykColours) {
    const Bytes cmyk = ReadFileBytes(Corpus("jpeg/pil_sample_cmyk.jpg"));
    const Bytes adobe = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e'};  // FF EE also occurs inside the Exif data
    const auto at = std::search(cmyk.begin(), cmyk.end(), adobe.begin(), adobe.end());
    ASSERT_NE(at, cmyk.end());
    const RgbaImage stray = DecodeImage(Inserted(cmyk, at - cmyk.begin(), {0x00}), "stray.jpg");
    EXPECT_TRUE(stray.Pixels == DecodeImage(cmyk, "cmyk.jpg").Pixels);
    EXPECT_LT(MeanAbsDifference(stray.Pixels, DecodeFile(Corpus("jpeg/pil_sample_rgb.jpg")).Pixels), 8.0);
}

// TurboJPEG keeps only its first warning's text: after a stray byte, a file
// cut in its scan is told by the missing end of image after the scan, and an
// Exif thumbnail before the scan holds a scan and an end of image of its own.
TEST(JpegStrayBytes, CutInTheScanBehindAThumbnailIsRefused) {
    const Bytes thumbnail = {'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9};
    Bytes app1 = {0xFF, 0xE1, 0x00, static_cast<std::uint8_t>(thumbnail.size() + 2)};
    app1.insert(app1.end(), thumbnail.begin(), thumbnail.end());
    const Bytes jpeg = InsertedBefore(InsertedBefore(ReadFileBytes(Corpus("jpeg/hopper.jpg")), 0xFE, app1), 0xDB, {0});
    EXPECT_EQ(DecodeError(jpeg, "whole.jpg"), "");
    for (const std::size_t percent : {40u, 70u, 99u}) {
        const Bytes cut = CutAt(jpeg, static_cast<std::ptrdiff_t>(jpeg.size() * percent / 100));
        EXPECT_TRUE(Refused(cut, "cut.jpg", "truncated JPEG data")) << percent << " %";
    }
}

}  // namespace
}  // namespace veldrin
