// JPEG decoding and encoding through TurboJPEG. A handle per call keeps every
// function safe on several threads without locks; creating one is cheap.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/jpeg_segments.h"
#include "base/stop.h"
#include "imaging/c_handles.h"
#include "imaging/decoders.h"

namespace veldrin {

namespace {

// Guards against progressive files with absurd numbers of scans.
constexpr int kDecodeFlags = TJFLAG_LIMITSCANS;
constexpr int kEncodeFlags = 0;  // baseline, the library's accurate DCT

std::string TjMessage(tjhandle pHandle) {
    const char* message = tjGetErrorStr2(pHandle);
    return message != nullptr ? message : "unknown error";
}

TjHandle CheckHandle(tjhandle pHandle, const char* pWhat) {
    if (pHandle == nullptr) {
        throw Error(std::string("cannot start the JPEG ") + pWhat + ": " + TjMessage(nullptr));
    }
    return TjHandle(pHandle);
}

struct JpegHeader {
    int Width = 0;
    int Height = 0;
    int ColourSpace = 0;
};

// TurboJPEG 2.1 answers TJERR_WARNING for a call that saw any warning, even
// when a fatal error ended it afterwards, so only the message tells them
// apart: it is the fatal error's if there was one, else the first warning's.
// libjpeg's warnings all start as below; none of its errors does.
bool IsWarning(tjhandle pHandle, std::string_view pMessage) {
    static constexpr std::string_view kWarnings[] = {"Corrupt JPEG data:",
                                                     "Premature end of JPEG file",
                                                     "Inconsistent progression sequence",
                                                     "Invalid SOS parameters for sequential JPEG",
                                                     "Unknown Adobe color transform code",
                                                     "Warning: unknown JFIF revision",
                                                     "Application transferred too many scanlines"};
    return tjGetErrorCode(pHandle) == TJERR_WARNING &&
           std::any_of(std::begin(kWarnings), std::end(kWarnings),
                       [pMessage](std::string_view pWarning) { return pMessage.starts_with(pWarning); });
}

// A file cut short is refused even where TurboJPEG only warns.
bool IsTruncation(std::string_view pWarning) {
    return pWarning.starts_with("Premature end of JPEG file") ||
           pWarning.starts_with("Corrupt JPEG data: premature end of data segment");
}

// Stray bytes between header segments only warn; the header is complete then.
JpegHeader ReadHeader(tjhandle pHandle, std::span<const std::uint8_t> pData, const std::string& pName) {
    JpegHeader header;
    int subsampling = 0;
    if (tjDecompressHeader3(pHandle, pData.data(), static_cast<unsigned long>(pData.size()), &header.Width,
                            &header.Height, &subsampling, &header.ColourSpace) != 0) {
        const std::string message = TjMessage(pHandle);
        if (!IsWarning(pHandle, message) || IsTruncation(message)) {
            throw Error(pName + ": cannot decode JPEG: " + message);
        }
    }
    return header;
}

// An APP14 "Adobe" segment before the first scan. Adobe applications store
// CMYK inverted (0 = full ink), and files with that marker are read so. Only
// called on data TurboJPEG decoded, whose headers libjpeg's walk got through.
bool HasAdobeMarker(std::span<const std::uint8_t> pData) {
    static constexpr std::string_view kAdobe = "Adobe";
    try {
        JpegSegmentReader segments = JpegSegmentReader::PastStartOfImage(pData);
        while (const std::optional<JpegSegment> segment = segments.Next()) {
            if (segment->Marker == jpeg::Eoi) {
                break;
            }
            if (segment->Marker == jpeg::App14 && segment->Body.size() >= kAdobe.size() &&
                std::equal(kAdobe.begin(), kAdobe.end(), segment->Body.begin())) {
                return true;
            }
        }
    } catch (const JpegFault&) {
        // On decoded data only where libjpeg goes on: a length below 2 in an APPn or COM.
    }
    return false;
}

// In place: each 4-byte CMYK pixel becomes opaque RGBA.
void CmykToRgba(RgbaImage& pImage, bool pInverted) {
    std::uint8_t* pixel = pImage.Pixels.data();
    std::uint8_t* const end = pixel + pImage.Pixels.size();
    for (; pixel != end; pixel += 4) {
        const unsigned flip = pInverted ? 0 : 255;
        const unsigned white = pixel[3] ^ flip;
        for (int channel = 0; channel < 3; ++channel) {
            pixel[channel] = MulDiv255(pixel[channel] ^ flip, white);
        }
        pixel[3] = 255;
    }
}

// Whether an EOI marker follows the first scan. Entropy-coded data never
// holds FF D9 (an FF there is followed by 00 or a restart marker), so a file
// cut short inside its scans has none after them; a complete file always has
// one. The scan is found by walking the segments: an Exif thumbnail before it
// holds a scan and an EOI of its own.
bool HasEndAfterScan(std::span<const std::uint8_t> pData) {
    static constexpr std::uint8_t kEoi[] = {0xFF, 0xD9};
    std::size_t scan = 2;
    try {
        JpegSegmentReader segments = JpegSegmentReader::PastStartOfImage(pData);
        while (const std::optional<JpegSegment> segment = segments.Next()) {
            scan = segment->Marker == jpeg::Sos ? segments.ScanStart() : scan;
        }
    } catch (const JpegFault&) {
        // On decoded data only where libjpeg goes on (a length below 2 in an
        // APPn or COM): the end of image is looked for from the start.
    }
    const auto from = pData.begin() + static_cast<std::ptrdiff_t>(std::min(scan, pData.size()));
    return std::search(from, pData.end(), std::begin(kEoi), std::end(kEoi)) != pData.end();
}

// TurboJPEG reports a file cut short only as a warning and returns the part it
// got; such an image is refused. Other warnings (stray bytes between markers,
// common in camera files) leave a complete image and are accepted. TurboJPEG
// keeps only the first warning's text, so after another warning the end of
// the data is checked directly.
void CheckDecodeResult(tjhandle pHandle, std::span<const std::uint8_t> pData, const std::string& pName) {
    const std::string message = TjMessage(pHandle);
    if (!IsWarning(pHandle, message)) {
        throw Error(pName + ": cannot decode JPEG: " + message);
    }
    if (IsTruncation(message)) {
        throw Error(pName + ": truncated JPEG data (" + message + ")");
    }
    if (!HasEndAfterScan(pData)) {
        throw Error(pName + ": truncated JPEG data (no end of image after " + message + ")");
    }
}

}  // namespace

TjHandle MakeTjCompressor() { return CheckHandle(tjInitCompress(), "encoder"); }

TjHandle MakeTjDecompressor() { return CheckHandle(tjInitDecompress(), "decoder"); }

// TurboJPEG decodes and encodes a whole image in one call, so a stop is
// looked for on either side of it.
RgbaImage DecodeJpeg(std::span<const std::uint8_t> pData, const std::string& pName, const std::stop_token& pStop) {
    const TjHandle handle = MakeTjDecompressor();
    const JpegHeader header = ReadHeader(handle.get(), pData, pName);
    CheckImageSize(static_cast<std::uint32_t>(std::max(header.Width, 0)),
                   static_cast<std::uint32_t>(std::max(header.Height, 0)), pName);
    CheckJpegDataHoldsPixels(pData, pName);
    RgbaImage image = MakeRgbaImage(static_cast<std::uint32_t>(std::max(header.Width, 0)),
                                    static_cast<std::uint32_t>(std::max(header.Height, 0)), pName, pStop);
    // Greyscale and YCbCr decode straight to RGBA (alpha 255). TurboJPEG has
    // no CMYK-to-RGB path, so four-component files come out as CMYK first.
    const bool cmyk = header.ColourSpace == TJCS_CMYK || header.ColourSpace == TJCS_YCCK;
    if (tjDecompress2(handle.get(), pData.data(), static_cast<unsigned long>(pData.size()), image.Pixels.data(),
                      header.Width, 0, header.Height, cmyk ? TJPF_CMYK : TJPF_RGBA, kDecodeFlags) != 0) {
        CheckDecodeResult(handle.get(), pData, pName);
    }
    ThrowIfStopRequested(pStop);
    const std::vector<std::uint8_t> profile = JpegIccProfile(pData);
    if (cmyk) {
        const bool inverted = HasAdobeMarker(pData);
        if (profile.empty() || !ConvertCmykProfileToSrgb(image, profile, inverted, pStop)) {
            CmykToRgba(image, inverted);
        }
    } else if (!profile.empty()) {
        ConvertProfileToSrgb(image, profile, header.ColourSpace == TJCS_GRAY ? DecodedColour::Grey : DecodedColour::Rgb,
                             pStop);
    }
    return image;
}

std::vector<std::uint8_t> EncodeJpeg(const RgbaImage& pImage, std::int32_t pQuality, const std::string& pName,
                                     std::stop_token pStop) {
    return EncodeJpeg(pImage, pQuality, ChromaFor(std::clamp(pQuality, 1, 100)), pName, std::move(pStop));
}

std::vector<std::uint8_t> EncodeJpeg(const RgbaImage& pImage, std::int32_t pQuality, ChromaSampling pChroma,
                                     const std::string& pName, std::stop_token pStop) {
    ThrowIfStopRequested(pStop);
    CheckImageSize(pImage.Width, pImage.Height, pName);
    if (pImage.Pixels.size() != std::size_t{pImage.Width} * pImage.Height * 4) {
        throw Error(pName + ": cannot encode JPEG: pixel buffer does not match the image size");
    }
    // TurboJPEG refuses 0; the slider's lowest step means its lowest quality.
    const int quality = std::clamp(pQuality, 1, 100);
    const TjHandle handle = MakeTjCompressor();
    unsigned char* output = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(handle.get(), pImage.Pixels.data(), static_cast<int>(pImage.Width), 0,
                                   static_cast<int>(pImage.Height), TJPF_RGBA, &output, &size,
                                   pChroma == ChromaSampling::Full ? TJSAMP_444 : TJSAMP_420, quality, kEncodeFlags);
    const TjBuffer buffer(output);  // TurboJPEG may have allocated it even on failure
    if (status != 0) {
        throw Error(pName + ": cannot encode JPEG: " + TjMessage(handle.get()));
    }
    ThrowIfStopRequested(pStop);
    return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

}  // namespace veldrin
