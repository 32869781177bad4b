/*
 * Walks a JPEG stream's markers one at a time. PastStartOfImage checks the SOI and returns a
 * reader placed after it. Each call to Next skips stray bytes and fill with SkipToMarker, then
 * reads and bounds-checks the big-endian length with SegmentLength, and hands out spans into the
 * caller's data, so that data must outlive every segment. Every fault goes through Fail, which
 * adds the origin. Once SOS has been returned the reader stays stopped, and ScanStart gives where
 * the scan data begins. The free functions classify and name marker codes and read a frame
 * header's first five bytes.
 */
#include "base/jpeg_segments.h"

#include <array>
#include <cstdio>
#include <utility>

namespace veldrin {

JpegSegmentReader::JpegSegmentReader(std::span<const std::uint8_t> pData, std::size_t pOrigin)
    : m_data(pData), m_iOrigin(pOrigin) {}

JpegSegmentReader JpegSegmentReader::PastStartOfImage(std::span<const std::uint8_t> pData) {
    if (pData.size() < 2 || pData[0] != 0xFF || pData[1] != jpeg::Soi) {
        // RunsPastEnd is set only for data shorter than two bytes: a one-byte file is cut short,
        // while two wrong bytes are no JPEG at all.
        throw JpegFault{0, "no start of image (SOI) in the first two bytes", pData.size() < 2};
    }
    // Origin 2 keeps every later offset counted from the file's first byte, SOI included.
    return JpegSegmentReader(pData.subspan(2), 2);
}

void JpegSegmentReader::Fail(std::size_t pAt, std::string pWhat, bool pRunsPastEnd) const {
    throw JpegFault{m_iOrigin + pAt, std::move(pWhat), pRunsPastEnd};
}

// libjpeg's rule: skip to the next FF, then past the FF fill bytes to the
// code; FF 00 is entropy-coded data out of place and skipped too. Leaves
// m_iAt at the code and returns where its FF bytes begin.
std::size_t JpegSegmentReader::SkipToMarker() {
    // A trace of 12 FF FF D8 stops at the D8 and returns 1, the first FF, so Next records one
    // stray byte, the fill FF not counted.
    const std::size_t from = m_iAt;
    for (;;) {
        while (m_iAt < m_data.size() && m_data[m_iAt] != 0xFF) {
            ++m_iAt;
        }
        const std::size_t fill = m_iAt;
        while (m_iAt < m_data.size() && m_data[m_iAt] == 0xFF) {
            ++m_iAt;
        }
        // No FF before the end: every byte from 'from' on is stray, and the message counts all of
        // them.
        if (m_iAt == m_data.size() && fill == m_iAt) {
            Fail(from,
                 "no marker where a segment should start (" + std::to_string(m_iAt - from) +
                     " stray bytes up to the end of the data)",
                 true);
        }
        // An FF run is the last thing in the data, so its code is missing.
        if (m_iAt == m_data.size()) {
            Fail(fill, "a marker runs past the end of the data", true);
        }
        // FF 00 is no marker: the loop steps past the 00 and searches again, so FF 00 FF DB
        // returns the second FF and counts two stray bytes.
        if (m_data[m_iAt] != 0x00) {
            return fill;
        }
        ++m_iAt;
    }
}

// The length after the code at m_iAt of the marker at pAt, checked against
// the data.
std::size_t JpegSegmentReader::SegmentLength(std::uint8_t pMarker, std::size_t pAt) const {
    const std::size_t left = m_data.size() - m_iAt;
    if (left < 2) {
        Fail(m_iAt, JpegMarkerName(pMarker) + "'s length runs past the end of the data", true);
    }
    // The length includes its own two bytes: 00 10 gives 16, a body of 14.
    const std::size_t length = std::size_t{m_data[m_iAt]} << 8 | m_data[m_iAt + 1];
    if (length < 2) {
        Fail(m_iAt,
             JpegMarkerName(pMarker) + " declares a segment of " + std::to_string(length) +
                 " bytes, too few for its own length",
             false);
    }
    // Blamed on the marker's FF and marked as cut short, since more data could complete it.
    if (length > left) {
        Fail(pAt,
             JpegMarkerName(pMarker) + " declares " + std::to_string(length) + " bytes, but only " +
                 std::to_string(left) + " are left",
             true);
    }
    return length;
}

std::optional<JpegSegment> JpegSegmentReader::Next() {
    if (m_bInScan || m_iAt == m_data.size()) {
        return std::nullopt;
    }
    const std::size_t from = m_iAt;
    JpegSegment segment;
    segment.StrayBytes = SkipToMarker() - from;
    // The last FF before the code, so Offset and Whole leave out any fill FFs before it.
    const std::size_t at = m_iAt - 1;
    segment.Marker = m_data[m_iAt++];
    segment.Offset = m_iOrigin + at;
    if (IsStandaloneJpegMarker(segment.Marker)) {
        segment.Whole = m_data.subspan(at, 2);
        return segment;
    }
    const std::size_t length = SegmentLength(segment.Marker, at);
    segment.Whole = m_data.subspan(at, 2 + length);
    // m_iAt still points at the length field, so the body starts two bytes later.
    segment.Body = m_data.subspan(m_iAt + 2, length - 2);
    m_iAt += length;
    // m_iAt now sits right after the SOS header, which is what ScanStart reports.
    m_bInScan = segment.Marker == jpeg::Sos;
    return segment;
}

bool IsStandaloneJpegMarker(std::uint8_t pMarker) {
    // TEM and D0 to D9: RST0 to RST7, SOI and EOI.
    return pMarker == jpeg::Tem || (pMarker >= jpeg::Rst0 && pMarker <= jpeg::Eoi);
}

bool IsJpegFrameHeader(std::uint8_t pMarker) {
    return pMarker >= 0xC0 && pMarker <= 0xCF && pMarker != 0xC4 && pMarker != 0xC8 && pMarker != 0xCC;
}

std::string JpegMarkerName(std::uint8_t pMarker) {
    static constexpr std::array<const char*, 16> kD0ToDf = {"RST0", "RST1", "RST2", "RST3", "RST4", "RST5",
                                                            "RST6", "RST7", "SOI",  "EOI",  "SOS",  "DQT",
                                                            "DNL",  "DRI",  "DHP",  "EXP"};
    // Checked first; C4, C8 and CC are not frame headers and reach the switch. 0xC2 gives SOF2.
    if (IsJpegFrameHeader(pMarker)) {
        return "SOF" + std::to_string(pMarker - 0xC0);
    }
    if (pMarker >= 0xD0 && pMarker <= 0xDF) {
        return kD0ToDf[pMarker - 0xD0u];
    }
    if (pMarker >= jpeg::App0 && pMarker <= jpeg::App15) {
        return "APP" + std::to_string(pMarker - jpeg::App0);
    }
    switch (pMarker) {
    case 0xC4:
        return "DHT";
    case 0xC8:
        return "JPG";
    case 0xCC:
        return "DAC";
    case jpeg::Com:
        return "COM";
    case jpeg::Tem:
        return "TEM";
    default: {
        std::array<char, 12> text{};
        std::snprintf(text.data(), text.size(), "marker 0x%02X", pMarker);
        return text.data();
    }
    }
}

JpegFrame ReadJpegFrame(const JpegSegment& pFrame) {
    const std::span<const std::uint8_t> body = pFrame.Body;
    if (body.size() < 5) {
        throw JpegFault{pFrame.BodyOffset(), JpegMarkerName(pFrame.Marker) + " holds " + std::to_string(body.size()) +
                                                 " bytes, too few for the sample precision and the image size"};
    }
    // Height before width, both big-endian: 04 38 07 80 read as 1080 high and 1920 wide.
    return {body[0], static_cast<std::uint16_t>(body[1] << 8 | body[2]),
            static_cast<std::uint16_t>(body[3] << 8 | body[4])};
}

}  // namespace veldrin
