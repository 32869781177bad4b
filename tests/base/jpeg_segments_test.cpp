/*
 * Tests the JPEG segment walker by turning each walk into text and comparing it with an expected
 * string. Walk calls JpegSegmentReader::Next until it returns nothing, and records each segment's
 * marker name, offset and stray-byte count, plus the scan start after an SOS. A JpegFault ends the
 * text with its offset, its message and a "[cut]" flag. Table rows cover the walk rules. Separate
 * tests cover offsets shifted by an origin, the Whole and Body spans, the required start of image,
 * frame headers and marker names.
 */
#include "base/jpeg_segments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hex.h"

namespace veldrin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Hex;

// The walk as text: each marker with its offset (and the stray bytes before
// it), where the scan starts, or the fault that ended the walk.
std::string Walk(const Bytes& pData, std::size_t pOrigin = 0) {
    // pOrigin is added to every offset the reader reports, faults included, so data cut from
    // inside a larger file reports positions in that file.
    JpegSegmentReader segments(pData, pOrigin);
    std::string walk;
    try {
        // The walk ends when Next returns nothing: at the end of the data, or right after an SOS.
        // In StopsAtTheScan the trailing "FF D9" is never reached.
        while (const std::optional<JpegSegment> segment = segments.Next()) {
            walk += JpegMarkerName(segment->Marker) + "@" + std::to_string(segment->Offset);
            if (segment->StrayBytes != 0) {
                walk += "(+" + std::to_string(segment->StrayBytes) + " stray)";
            }
            walk += " ";
            // ScanStart is the first byte after the SOS segment. In StopsAtTheScan, SOS at 4 with
            // length 3 gives 4 + 2 + 3 = 9.
            if (segment->Marker == jpeg::Sos) {
                walk += "scan@" + std::to_string(segments.ScanStart()) + " ";
            }
        }
        walk += "end";
    } catch (const JpegFault& fault) {
        // RunsPastEnd marks faults caused by data ending too soon. LengthBelowTwo has no "[cut]"
        // because bytes remain after its bad length.
        walk += "byte " + std::to_string(fault.Offset) + ": " + fault.What + (fault.RunsPastEnd ? " [cut]" : "");
    }
    return walk;
}

// Data is hex text for Hex. Walk is the exact string Walk must return.
struct WalkCase {
    const char* Name;
    const char* Data;
    const char* Walk;
};

// Gives gtest a readable label for a failing row, the case name and its hex, instead of a raw dump
// of the struct.
void PrintTo(const WalkCase& pCase, std::ostream* pOut) { *pOut << pCase.Name << ": " << pCase.Data; }

class JpegSegmentWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(JpegSegmentWalk, FollowsLibjpegsRules) { EXPECT_EQ(Walk(Hex(GetParam().Data)), GetParam().Walk); }

// The declared length counts its own two bytes, so "FF E0 00 04 AA BB" ends at 6. In
// StuffedZeroIsStray, "FF 00" is no marker, so it and 12 make 3 stray bytes before APP0 at 3.
// Extra FF fill bytes before a code are not stray, and the offset is the last FF, which gives
// APP0@2.
INSTANTIATE_TEST_SUITE_P(
    Rows, JpegSegmentWalk,
    testing::Values(
        WalkCase{"Segments", "FF E0 00 04 AA BB FF DB 00 02", "APP0@0 DQT@6 end"}, WalkCase{"Empty", "", "end"},
        WalkCase{"StrayByteBeforeAMarker", "FF E0 00 02 00 FF FE 00 02", "APP0@0 COM@5(+1 stray) end"},
        WalkCase{"StuffedZeroIsStray", "FF 00 12 FF E0 00 02", "APP0@3(+3 stray) end"},
        WalkCase{"FillBytesBeforeTheCode", "FF FF FF E0 00 02", "APP0@2 end"},
        WalkCase{"StandaloneMarkers", "FF D8 FF D0 FF D7 FF 01 FF D9 FF D8",
                 "SOI@0 RST0@2 RST7@4 TEM@6 EOI@8 SOI@10 end"},
        WalkCase{"StopsAtTheScan", "FF C4 00 02 FF DA 00 03 01 12 FF 00 FF D9", "DHT@0 SOS@4 scan@9 end"},
        WalkCase{"MarkerCut", "FF E0 00 02 FF FF", "APP0@0 byte 4: a marker runs past the end of the data [cut]"},
        WalkCase{"LengthCut", "FF E0 00", "byte 2: APP0's length runs past the end of the data [cut]"},
        WalkCase{"SegmentPastTheEnd", "FF E1 00 10 45 78", "byte 0: APP1 declares 16 bytes, but only 4 are left [cut]"},
        WalkCase{"LengthBelowTwo", "FF FE 00 01 00",
                 "byte 2: COM declares a segment of 1 bytes, too few for its own length"},
        WalkCase{"StrayBytesUpToTheEnd", "FF E0 00 02 12 34",
                 "APP0@0 byte 4: no marker where a segment should start (2 stray bytes up to the end of the data) "
                 "[cut]"},
        WalkCase{"StuffedZeroUpToTheEnd", "FF E0 00 02 FF 00",
                 "APP0@0 byte 4: no marker where a segment should start (2 stray bytes up to the end of the data) "
                 "[cut]"}),
    [](const testing::TestParamInfo<WalkCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(JpegSegmentReader, OffsetsCountFromTheOrigin) {
    // With origin 100, the leading 00 is one stray byte, APP0 is at 101, SOS at 105 and the scan
    // at 105 + 2 + 2 = 109.
    EXPECT_EQ(Walk(Hex("00 FF E0 00 02 FF DA 00 02"), 100), "APP0@101(+1 stray) SOS@105 scan@109 end");
    EXPECT_EQ(Walk(Hex("FF E0 00 09"), 100), "byte 100: APP0 declares 9 bytes, but only 2 are left [cut]");
}

TEST(JpegSegmentReader, SegmentsAsTheDataHoldsThem) {
    // After the SOI, 00 is a stray byte and the first of the two FFs is fill. APP1 therefore
    // starts at 4 with one stray byte, and its body starts at 4 + 2 + 2 = 8.
    const Bytes data = Hex("FF D8 00 FF FF E1 00 05 41 42 43 FF D0");
    JpegSegmentReader segments = JpegSegmentReader::PastStartOfImage(data);
    const std::optional<JpegSegment> app1 = segments.Next();
    ASSERT_TRUE(app1.has_value());
    // Whole runs from the marker through the declared length, 2 + 5 = 7 bytes, without the stray
    // or fill bytes before it.
    EXPECT_EQ(Bytes(app1->Whole.begin(), app1->Whole.end()), Hex("FF E1 00 05 41 42 43")) << "fill bytes left out";
    EXPECT_EQ(Bytes(app1->Body.begin(), app1->Body.end()), Hex("41 42 43"));
    EXPECT_EQ(app1->Offset, 4u);
    EXPECT_EQ(app1->BodyOffset(), 8u);
    EXPECT_EQ(app1->StrayBytes, 1u);
    const std::optional<JpegSegment> restart = segments.Next();
    ASSERT_TRUE(restart.has_value());
    // A restart marker carries no length, so its body is empty and Whole is only its two marker
    // bytes.
    EXPECT_EQ(restart->Marker, 0xD0);
    EXPECT_TRUE(restart->Body.empty());
    EXPECT_EQ(restart->Whole.size(), 2u);
    EXPECT_FALSE(segments.Next().has_value());
}

TEST(JpegSegmentReader, AFileStartsWithItsStartOfImage) {
    // Each input fails at offset 0 unless it starts with exactly FF D8. Leading fill, as in "FF FF
    // D8", is refused here although the walk accepts fill elsewhere.
    for (const char* data : {"", "FF", "FF E0 00 02", "00 FF D8", "FF FF D8"}) {
        try {
            JpegSegmentReader::PastStartOfImage(Hex(data));
            ADD_FAILURE() << "accepted: " << data;
        } catch (const JpegFault& fault) {
            EXPECT_EQ(fault.Offset, 0u) << data;
            EXPECT_EQ(fault.What, "no start of image (SOI) in the first two bytes") << data;
        }
    }
    // With only the SOI, the reader's position is just past it, at 2.
    EXPECT_EQ(JpegSegmentReader::PastStartOfImage(Hex("FF D8")).ScanStart(), 2u);
}

TEST(ReadJpegFrame, PrecisionAndSizeOrWhereTheyAreMissing) {
    // The SOF2 body gives precision 8, height 0x01E0 = 480 and width 0x0280 = 640. The following
    // SOF0 declares 6, which leaves a 4-byte body.
    const Bytes data = Hex("FF C2 00 0B 08 01 E0 02 80 01 01 11 00 FF C0 00 06 08 00 10 00");
    JpegSegmentReader segments(data, 50);
    const JpegFrame frame = ReadJpegFrame(*segments.Next());
    EXPECT_EQ(frame.Precision, 8);
    EXPECT_EQ(frame.Height, 480);
    EXPECT_EQ(frame.Width, 640);
    try {
        ReadJpegFrame(*segments.Next());
        ADD_FAILURE() << "a frame header of 4 bytes read";
    } catch (const JpegFault& fault) {
        // 67 = origin 50 + SOF0 at 13 + 4, the offset of that short body.
        EXPECT_EQ(fault.Offset, 67u);
        EXPECT_EQ(fault.What, "SOF0 holds 4 bytes, too few for the sample precision and the image size");
    }
}

TEST(JpegMarkerName, NamesWhatTheStandardNames) {
    // Codes the reader does not name fall back to "marker 0x" followed by two upper-case hex
    // digits.
    const std::pair<std::uint8_t, const char*> names[] = {
        {0xC0, "SOF0"}, {0xC2, "SOF2"},  {0xCF, "SOF15"}, {0xC4, "DHT"}, {0xC8, "JPG"},         {0xCC, "DAC"},
        {0xD3, "RST3"}, {0xD8, "SOI"},   {0xD9, "EOI"},   {0xDA, "SOS"}, {0xDB, "DQT"},         {0xDD, "DRI"},
        {0xE0, "APP0"}, {0xEE, "APP14"}, {0xFE, "COM"},   {0x01, "TEM"}, {0x02, "marker 0x02"}, {0xF0, "marker 0xF0"}};
    for (const auto& [code, name] : names) {
        EXPECT_EQ(JpegMarkerName(code), name);
    }
}

}  // namespace
}  // namespace veldrin
