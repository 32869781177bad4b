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
#include <string>
#include <string_view>
#include <vector>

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

// libjpeg's messages, from its own jerror.h as the library builds its table.
struct LibjpegMessage {
    std::string_view Code;
    std::string_view Text;
};
// The table's copyright and version lines name macros of jversion.h, which is
// not installed; neither is a warning.
#define JCOPYRIGHT_SHORT ""
#define JVERSION ""
#define JMESSAGE(code, string) {#code, string},
constexpr LibjpegMessage kLibjpegMessages[] = {
#include <jerror.h>
};
#undef JCOPYRIGHT_SHORT
#undef JVERSION

// Whether pMessage was printed from pTemplate: each printf field (%d, %02x,
// %s, ...) stands for any text between the literal pieces around it.
bool IsPrintedFrom(std::string_view pMessage, std::string_view pTemplate) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = pTemplate.find('%'); at != std::string_view::npos; at = pTemplate.find('%', start)) {
        pieces.push_back(pTemplate.substr(start, at - start));
        start = pTemplate.find_first_of("cdsux", at) + 1;  // past flags and width to the conversion
    }
    pieces.push_back(pTemplate.substr(start));
    if (pieces.size() == 1) {
        return pMessage == pieces[0];
    }
    std::size_t at = pieces.front().size();
    for (std::size_t i = 1; i + 1 < pieces.size() && at != std::string_view::npos; ++i) {
        at = pMessage.find(pieces[i], at);
        at = at == std::string_view::npos ? at : at + pieces[i].size();
    }
    return pMessage.starts_with(pieces.front()) && at != std::string_view::npos &&
           pMessage.size() >= at + pieces.back().size() && pMessage.ends_with(pieces.back());
}

const LibjpegMessage* LibjpegMessageOf(std::string_view pMessage) {
    for (const LibjpegMessage& known : kLibjpegMessages) {
        if (IsPrintedFrom(pMessage, known.Text)) {
            return &known;
        }
    }
    return nullptr;
}

// The table's verdicts rest on this lookup: texts TurboJPEG gives, and the
// entries they come from.
TEST(LibjpegMessageOf, FindsTheEntryATextWasPrintedFrom) {
    const std::pair<const char*, std::string_view> texts[] = {
        {"Corrupt JPEG data: 1 extraneous bytes before marker 0xfe", "JWRN_EXTRANEOUS_DATA"},
        {"Corrupt JPEG data: premature end of data segment", "JWRN_HIT_MARKER"},
        {"Premature end of JPEG file", "JWRN_JPEG_EOF"},
        {"Invalid JPEG file structure: two SOI markers", "JERR_SOI_DUPLICATE"},
        {"Not a JPEG file: starts with 0xff 0xe0", "JERR_NO_SOI"},
        {"Unsupported marker type 0x02", "JERR_UNKNOWN_MARKER"},
    };
    for (const auto& [text, code] : texts) {
        const LibjpegMessage* message = LibjpegMessageOf(text);
        ASSERT_NE(message, nullptr) << text;
        EXPECT_EQ(message->Code, code) << text;
    }
    EXPECT_EQ(LibjpegMessageOf("Premature end of JPEG file, and more"), nullptr);
}

// TurboJPEG's verdict on a call that returned pStatus. A warning leaves the
// image whole, so it is taken, unless it says the data ran out (the rest of
// the image is then grey): libjpeg's premature end of the file or of a data
// segment. TurboJPEG 2.1 answers TJERR_WARNING also for a call that a fatal
// error ended after a warning, with the error's text: the text decides.
bool TurboJpegTakes(tjhandle pHandle, int pStatus) {
    if (pStatus == 0) {
        return true;
    }
    const LibjpegMessage* message = LibjpegMessageOf(tjGetErrorStr2(pHandle));
    return tjGetErrorCode(pHandle) == TJERR_WARNING && message != nullptr && message->Code.starts_with("JWRN_") &&
           message->Code != "JWRN_JPEG_EOF" && message->Code != "JWRN_HIT_MARKER";
}

using TurboJpeg = std::unique_ptr<void, int (*)(tjhandle)>;

struct TurboJpegVerdict {
    bool Header = false;  // tjDecompressHeader3
    bool Decode = false;  // tjDecompress2, after the header
};

TurboJpegVerdict AskTurboJpeg(const Bytes& pJpeg) {
    const TurboJpeg handle(tjInitDecompress(), tjDestroy);
    const auto size = static_cast<unsigned long>(pJpeg.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    // Data that ends, or reaches its end of image, before a frame is read as
    // an abbreviated stream of tables only: success, and no size.
    TurboJpegVerdict verdict;
    verdict.Header = TurboJpegTakes(handle.get(), tjDecompressHeader3(handle.get(), pJpeg.data(), size, &width, &height,
                                                                      &subsampling, &colourSpace)) &&
                     width > 0 && height > 0;
    if (verdict.Header) {
        Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        verdict.Decode = TurboJpegTakes(handle.get(), tjDecompress2(handle.get(), pJpeg.data(), size, pixels.data(),
                                                                    width, 0, height, TJPF_RGBA, 0));
    }
    return verdict;
}

// Each row is one fault, so the one text TurboJPEG keeps is that fault's.
struct ToleranceCase {
    const char* Name;
    std::function<Bytes(const Bytes&)> Alter;  // of hopper.jpg: APP0, COM, DQT x2, SOF0, DHT x4, SOS
};

void PrintTo(const ToleranceCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class JpegTolerance : public testing::TestWithParam<ToleranceCase> {
protected:
    Bytes Altered() const { return GetParam().Alter(ReadFileBytes(Corpus("jpeg/hopper.jpg"))); }
};

TEST_P(JpegTolerance, VeldrinTakesWhatTurboJpegTakes) {
    const Bytes jpeg = Altered();
    const TurboJpegVerdict expected = AskTurboJpeg(jpeg);

    TempDir dir;
    const fs::path file = dir / "row.jpg";
    WriteFile(file, jpeg);
    std::string headerError;
    try {
        ReadImageHeader(file);
    } catch (const Error& e) {
        headerError = e.what();
    }
    EXPECT_EQ(headerError.empty(), expected.Header) << headerError;
    EXPECT_TRUE(headerError.empty() || headerError.starts_with(file.string() + ": ")) << headerError;

    const std::string decodeError = DecodeError(jpeg, "row.jpg");
    EXPECT_EQ(decodeError.empty(), expected.Decode) << decodeError;
    EXPECT_TRUE(decodeError.empty() || decodeError.starts_with("row.jpg: ")) << decodeError;

    std::string whyNot;
    const std::optional<Bytes> kept = KeepableJpeg(jpeg, whyNot);
    EXPECT_EQ(kept.has_value(), expected.Decode) << whyNot;
    if (kept.has_value() && decodeError.empty()) {
        // What is kept is clean: TurboJPEG decodes it without a warning, to the same pixels.
        const TurboJpeg handle(tjInitDecompress(), tjDestroy);
        const RgbaImage image = DecodeImage(jpeg, "row.jpg");
        Bytes pixels(image.Pixels.size());
        EXPECT_EQ(tjDecompress2(handle.get(), kept->data(), static_cast<unsigned long>(kept->size()), pixels.data(),
                                static_cast<int>(image.Width), 0, static_cast<int>(image.Height), TJPF_RGBA, 0),
                  0)
            << tjGetErrorStr2(handle.get());
        EXPECT_TRUE(pixels == image.Pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HopperJpeg, JpegTolerance,
    testing::Values(
        ToleranceCase{"Intact", [](const Bytes& p) { return p; }},
        ToleranceCase{"StrayByteAfterApp0", [](const Bytes& p) { return InsertedBefore(p, 0xFE, {0x00}); }},
        ToleranceCase{"StrayBytesBeforeTheFrame",
                      [](const Bytes& p) {
                          return InsertedBefore(p, 0xC0, {0x12, 0x34, 0x56});
                      }},
        ToleranceCase{"StrayByteBeforeTheScan", [](const Bytes& p) { return InsertedBefore(p, 0xDA, {0x00}); }},
        ToleranceCase{"StuffedZeroBetweenSegments",
                      [](const Bytes& p) {
                          return InsertedBefore(p, 0xDB, {0xFF, 0x00});
                      }},
        ToleranceCase{"FillBytesBeforeTheFrame",
                      [](const Bytes& p) {
                          return InsertedBefore(p, 0xC0, {0xFF, 0xFF, 0xFF});
                      }},
        ToleranceCase{"FillBytesBeforeTheScan",
                      [](const Bytes& p) {
                          return InsertedBefore(p, 0xDA, {0xFF, 0xFF});
                      }},
        ToleranceCase{"RestartMarkerBetweenSegments",
                      [](const Bytes& p) {
                          return InsertedBefore(p, 0xDB, {0xFF, 0xD3});
                      }},
        ToleranceCase{"TemBetweenSegments",
                      [](const Bytes& p) {
                          return InsertedBefore(p, 0xFE, {0xFF, 0x01});
                      }},
        ToleranceCase{"SecondStartOfImage",
                      [](const Bytes& p) {
                          return InsertedBefore(p, 0xFE, {0xFF, 0xD8});
                      }},
        ToleranceCase{"EndOfImageBeforeTheFrame",
                      [](const Bytes& p) {
                          return InsertedBefore(p, 0xC0, {0xFF, 0xD9});
                      }},
        ToleranceCase{"MissingStartOfImage", [](const Bytes& p) { return Bytes(p.begin() + 2, p.end()); }},
        ToleranceCase{"SegmentLongerThanTheFile",
                      [](Bytes p) {
                          p[4] = 0xFF;  // APP0's length
                          p[5] = 0xFF;
                          return p;
                      }},
        ToleranceCase{"CutInsideTheTables", [](const Bytes& p) { return CutAt(p, MarkerAt(p, 0xDB) + 30); }},
        ToleranceCase{"CutInsideTheFrameHeader", [](const Bytes& p) { return CutAt(p, MarkerAt(p, 0xC0) + 6); }},
        ToleranceCase{"StrayBytesUpToTheEnd",
                      [](const Bytes& p) {
                          return Inserted(CutAt(p, MarkerAt(p, 0xFE)), MarkerAt(p, 0xFE), {0, 1});
                      }},
        ToleranceCase{"CutInTheScan",
                      [](const Bytes& p) { return CutAt(p, static_cast<std::ptrdiff_t>(p.size()) / 2); }},
        ToleranceCase{"CutBeforeTheEndOfImage",
                      [](const Bytes& p) { return CutAt(p, static_cast<std::ptrdiff_t>(p.size()) - 2); }},
        ToleranceCase{"BytesAfterTheEndOfImage",
                      [](const Bytes& p) {
                          return Inserted(p, static_cast<std::ptrdiff_t>(p.size()), {0x00, 0x11, 0xFF});
                      }}),
    [](const testing::TestParamInfo<ToleranceCase>& pInfo) { return std::string(pInfo.param.Name); });

}  // namespace
}  // namespace veldrin
