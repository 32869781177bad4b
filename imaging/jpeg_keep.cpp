// A JPEG file taken as it is: its segments read one by one, the metadata
// dropped, everything that decodes the image copied byte for byte.
//
// Kept only when any player shows it as Veldrin does: baseline (SOF0), 8-bit,
// Huffman-coded, one component (grey) or three read as YCbCr, 8-bit
// quantisation tables, and no colour profile that moves a colour (none, or
// one that acts as sRGB, whatever its name). Every APPn segment goes (JFIF,
// Exif, XMP, ICC, Adobe) and every COM: without them a decoder
// reads three components as YCbCr and one as grey, which is what the file
// meant whenever it passed the checks above (an Adobe transform of 0, or
// components named R, G, B, mean RGB and are refused).

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "base/jpeg_segments.h"
#include "imaging/decoders.h"
#include "imaging/imaging.h"

namespace veldrin {

namespace {

bool StartsWith(std::span<const std::uint8_t> pSegment, std::string_view pText) {
    return pSegment.size() >= pText.size() && std::equal(pText.begin(), pText.end(), pSegment.begin());
}

struct Scan {
    std::vector<std::uint8_t> Kept;
    bool Baseline = false;
    int Components = 0;
    // Transform 0 means RGB for three components; a grey file (Photoshop
    // writes one so) has nothing to transform.
    bool AdobeTransform0 = false;
    std::string Refusal;
};

// One header segment (marker, body); sets Refusal when the file cannot be kept.
void TakeSegment(Scan& pScan, std::uint8_t pMarker, std::span<const std::uint8_t> pSegment,
                 std::span<const std::uint8_t> pBody) {
    if (pMarker == 0xC0) {
        pScan.Baseline = true;
        pScan.Components = pBody.size() >= 6 ? pBody[5] : 0;
        if (pBody.size() < 6 || pBody[0] != 8) {
            pScan.Refusal = "not 8-bit";
        } else if (pScan.Components == 4) {
            pScan.Refusal = "CMYK";
        } else if (pScan.Components != 1 && pScan.Components != 3) {
            pScan.Refusal = "neither greyscale nor YCbCr";
        } else if (pScan.Components == 3 && pBody.size() >= 6 + 9 && pBody[6] == 'R' && pBody[9] == 'G' &&
                   pBody[12] == 'B') {
            pScan.Refusal = "RGB, not YCbCr";
        }
    } else if (pMarker == 0xC2 || pMarker == 0xC6 || pMarker == 0xCA || pMarker == 0xCE) {
        pScan.Refusal = "progressive";
    } else if (pMarker >= 0xC9 && pMarker <= 0xCF) {
        pScan.Refusal = "arithmetic coding";
    } else if (pMarker == 0xC1) {
        pScan.Refusal = "extended sequential, not baseline";
    } else if (pMarker == 0xC3 || pMarker == 0xC5 || pMarker == 0xC7) {
        pScan.Refusal = "lossless or hierarchical";
    } else if (pMarker == 0xDB) {
        for (std::size_t at = 0; at < pBody.size(); at += (pBody[at] >> 4) != 0 ? 129u : 65u) {
            if ((pBody[at] >> 4) != 0) {
                pScan.Refusal = "16-bit quantisation tables";
            }
        }
    } else if (pMarker == 0xEE && StartsWith(pBody, "Adobe") && pBody.size() >= 12 && pBody[11] == 0) {
        // Judged once the frame is known: the segment may come before it.
        pScan.AdobeTransform0 = true;
    }
    const bool metadata = (pMarker >= 0xE0 && pMarker <= 0xEF) || pMarker == 0xFE;
    if (!metadata) {
        pScan.Kept.insert(pScan.Kept.end(), pSegment.begin(), pSegment.end());
    }
}

// The scans as they are, from SOS to the end of image.
void TakeScans(Scan& pScan, std::span<const std::uint8_t> pData, std::size_t pSos, std::size_t pScanStart) {
    static constexpr std::uint8_t kEoi[] = {0xFF, 0xD9};
    const auto end = std::search(pData.begin() + static_cast<std::ptrdiff_t>(pScanStart), pData.end(), std::begin(kEoi),
                                 std::end(kEoi));
    if (end == pData.end()) {
        pScan.Refusal = "no end of image";
        return;
    }
    pScan.Kept.insert(pScan.Kept.end(), pData.begin() + static_cast<std::ptrdiff_t>(pSos), end + 2);
}

// Every segment up to the scans, then the scans. Stray bytes, fill bytes and
// the restart and TEM markers that libjpeg passes over between segments are
// left out: they mean nothing there.
void TakeSegments(Scan& pScan, std::span<const std::uint8_t> pData) {
    JpegSegmentReader segments = JpegSegmentReader::PastStartOfImage(pData);
    while (pScan.Refusal.empty()) {
        const std::optional<JpegSegment> segment = segments.Next();
        if (!segment || segment->Marker == jpeg::Soi || segment->Marker == jpeg::Eoi) {
            pScan.Refusal = "unreadable segments";
        } else if (segment->Marker == jpeg::Sos) {
            TakeScans(pScan, pData, segment->Offset, segments.ScanStart());
            return;
        } else if (!IsStandaloneJpegMarker(segment->Marker)) {
            TakeSegment(pScan, segment->Marker, segment->Whole, segment->Body);
        }
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> KeepableJpeg(std::span<const std::uint8_t> pData, std::string& pWhyNot) {
    Scan scan;
    if (pData.size() < 4 || pData[0] != 0xFF || pData[1] != 0xD8) {
        pWhyNot = "not a JPEG file";
        return std::nullopt;
    }
    scan.Kept = {0xFF, 0xD8};
    try {
        TakeSegments(scan, pData);
    } catch (const JpegFault&) {
        scan.Refusal = "unreadable segments";
    }
    if (scan.Refusal.empty() && !scan.Baseline) {
        scan.Refusal = "not baseline";
    }
    if (scan.Refusal.empty() && scan.AdobeTransform0 && scan.Components == 3) {
        scan.Refusal = "RGB, not YCbCr (Adobe transform 0)";
    }
    // The profile goes with the other metadata: kept only when decoding the
    // file would not have moved its colours either.
    if (scan.Refusal.empty() &&
        ProfileMovesColours(JpegIccProfile(pData), scan.Components == 1 ? DecodedColour::Grey : DecodedColour::Rgb)) {
        scan.Refusal = "its colour profile is not sRGB";
    }
    if (!scan.Refusal.empty()) {
        pWhyNot = scan.Refusal;
        return std::nullopt;
    }
    return std::move(scan.Kept);
}

}  // namespace veldrin
