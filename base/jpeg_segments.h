#pragma once

// The segments of a JPEG stream, walked the way libjpeg walks them, so that
// every reader of a JPEG here takes the bytes the decoder takes:
// - where a marker should start, anything up to the next FF is skipped, and so
//   is FF 00 (libjpeg warns of such stray bytes and decodes the image; cameras
//   and editors leave them between segments);
// - any number of FF fill bytes may come before a marker's code;
// - SOI, EOI, RST0..RST7 and TEM stand alone: no length follows them;
// - the walk stops at the first scan (SOS): entropy-coded data follows it.
// What a marker means (a second SOI, an EOI before the frame) is the caller's
// to judge: a movie's JPEG data may hold two streams back to back.
//
// Bounds-checked throughout. Offsets count from the start of the data, plus
// an origin for a stream inside a larger file, so that every fault says where
// it is. Std only: the image decoders (imaging/) and the movie reader
// (reader/) both walk JPEG segments and may not include each other.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace veldrin {

namespace jpeg {
constexpr std::uint8_t Tem = 0x01, Rst0 = 0xD0, Rst7 = 0xD7, Soi = 0xD8, Eoi = 0xD9, Sos = 0xDA, App0 = 0xE0,
                       App2 = 0xE2, App14 = 0xEE, App15 = 0xEF, Com = 0xFE;
}  // namespace jpeg

// Thrown by the walk; each layer turns it into its own error naming the file.
struct JpegFault {
    std::size_t Offset;
    std::string What;
    bool RunsPastEnd = false;  // more data would have completed it: the stream is cut short
};

// One marker and, unless it stands alone, the segment it starts.
struct JpegSegment {
    std::uint8_t Marker = 0;
    std::size_t Offset = 0;      // of the FF right before the marker's code
    std::size_t StrayBytes = 0;  // skipped before the marker (a warning to libjpeg, not an error)
    // FF, code, length and body as the data holds them, fill bytes left out.
    std::span<const std::uint8_t> Whole;
    // After the length; empty for a marker that stands alone.
    std::span<const std::uint8_t> Body;

    std::size_t BodyOffset() const { return Offset + (Whole.size() - Body.size()); }
};

class JpegSegmentReader {
public:
    // Walks pData from its first byte; pOrigin is added to every offset.
    explicit JpegSegmentReader(std::span<const std::uint8_t> pData, std::size_t pOrigin = 0);
    // A JPEG file from its start: SOI must be its first two bytes, as libjpeg
    // requires; the walk starts after it.
    static JpegSegmentReader PastStartOfImage(std::span<const std::uint8_t> pData);

    // The next marker; nullopt where the data ends between two segments and
    // after SOS. Throws JpegFault where the data ends inside a marker or a
    // segment, or stray bytes run to its end.
    std::optional<JpegSegment> Next();
    // Where the first scan's entropy-coded data begins, once Next() has
    // returned SOS.
    std::size_t ScanStart() const { return m_iOrigin + m_iAt; }

private:
    [[noreturn]] void Fail(std::size_t pAt, std::string pWhat, bool pRunsPastEnd) const;
    std::size_t SkipToMarker();
    std::size_t SegmentLength(std::uint8_t pMarker, std::size_t pAt) const;

    std::span<const std::uint8_t> m_data;
    std::size_t m_iOrigin;
    std::size_t m_iAt = 0;
    bool m_bInScan = false;
};

bool IsStandaloneJpegMarker(std::uint8_t pMarker);
// SOF0..SOF15: C0 to CF but DHT (C4), JPG (C8) and DAC (CC).
bool IsJpegFrameHeader(std::uint8_t pMarker);
// "SOF0", "DQT", "APP14", ..., or "marker 0x02" for a code without a name.
std::string JpegMarkerName(std::uint8_t pMarker);

// What a frame header says first: sample precision and size in pixels.
struct JpegFrame {
    std::uint8_t Precision = 0;
    std::uint16_t Height = 0;
    std::uint16_t Width = 0;
};
// Throws JpegFault when the segment is too short to hold them.
JpegFrame ReadJpegFrame(const JpegSegment& pFrame);

}  // namespace veldrin
