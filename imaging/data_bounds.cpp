// How many pixels a file's compressed data can carry at most, so that a file
// too short for the size its header declares is refused before the pixel
// buffer is allocated. Each bound is what the format's coding allows at its
// very best, then doubled, plus a fixed allowance for small images, so that
// no file a decoder takes whole is refused (tests/imaging/data_bounds_test.cpp
// runs the corpus and blank images, the best case of every coding, through
// it):
// - PNG: deflate writes at most 258 bytes for 2 bits (a length and a distance
//   code of 1 bit each), 1032 bytes a byte; the pixel bits alone, without the
//   filter bytes, are counted against the IDAT chunks' bytes.
// - JPEG: every 8x8 block of a component costs at least 2 bits in a
//   sequential Huffman scan (a DC code and an end of block) and 1 bit in the
//   first DC scan of a progressive file; the component with the most blocks
//   is counted against the bytes from the first scan on. Arithmetic coding
//   has no useful bound: the pixel budget keeps such files in check.
// - GIF: an LZW code is at most 12 bits and stands for at most 4096 pixels;
//   the first frame's pixels on the screen are counted against its data.

#include <algorithm>
#include <optional>

#include "base/error.h"
#include "base/jpeg_segments.h"
#include "imaging/decoders.h"

namespace veldrin {

namespace {

constexpr std::uint64_t kMargin = 2;
constexpr std::uint64_t kDeflateBytesPerByte = 1032;
constexpr std::uint64_t kSmallPngBytes = 64 << 10;  // of unpacked pixel data
constexpr std::uint64_t kSmallJpegBlocks = 4096;
constexpr std::uint64_t kLzwPixelsPerByte = 4096 * 8 / 12 + 1;
constexpr std::uint64_t kSmallGifPixels = 64 << 10;

[[noreturn]] void ThrowTooShort(const std::string& pName, const char* pFormat, std::uint64_t pBytes,
                                std::uint64_t pWidth, std::uint64_t pHeight) {
    throw Error(pName + ": truncated " + pFormat + " data: " + std::to_string(pBytes) +
                " bytes of pixel data cannot hold " + std::to_string(pWidth) + "x" + std::to_string(pHeight) + " px");
}

std::uint32_t BigEndian32(const std::uint8_t* pBytes) {
    return std::uint32_t{pBytes[0]} << 24 | std::uint32_t{pBytes[1]} << 16 | std::uint32_t{pBytes[2]} << 8 | pBytes[3];
}

std::uint32_t LittleEndian16(const std::uint8_t* pBytes) { return std::uint32_t{pBytes[1]} << 8 | pBytes[0]; }

// The IDAT chunks' bytes, as far as the data holds them.
std::uint64_t PngImageDataBytes(std::span<const std::uint8_t> pData) {
    std::uint64_t bytes = 0;
    for (std::size_t at = 8; at + 8 <= pData.size();) {
        const std::uint64_t length = BigEndian32(pData.data() + at);
        const std::uint64_t left = pData.size() - at - 8;
        if (std::equal(pData.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       pData.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT")) {
            bytes += std::min(length, left);
        }
        if (length + 4 > left) {
            break;
        }
        at += static_cast<std::size_t>(length) + 12;
    }
    return bytes;
}

// Bits per pixel by IHDR's bit depth and colour type; an unknown type as one
// channel (libpng refuses it anyway).
std::uint64_t PngBitsPerPixel(std::uint8_t pDepth, std::uint8_t pColourType) {
    static constexpr std::uint64_t kChannels[] = {1, 1, 3, 1, 2, 1, 4};
    return pDepth * (pColourType < 7 ? kChannels[pColourType] : 1);
}

struct JpegCoding {
    std::uint64_t BitsPerBlock = 0;  // 0: no bound
    std::uint64_t Blocks = 0;        // of the component that has the most
    std::uint64_t ScanBytes = 0;     // from the first scan to the end of the data
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

std::uint64_t BlocksAcross(std::uint64_t pPixels, std::uint64_t pFactor, std::uint64_t pMaxFactor) {
    const std::uint64_t samples = (pPixels * pFactor + pMaxFactor - 1) / pMaxFactor;
    return (samples + 7) / 8;
}

// The most blocks any one component of the frame has.
std::uint64_t MostBlocks(const JpegSegment& pFrame, std::uint32_t pWidth, std::uint32_t pHeight) {
    const std::span<const std::uint8_t> body = pFrame.Body;
    const std::size_t count = body.size() >= 6 ? std::min<std::size_t>(body[5], (body.size() - 6) / 3) : 0;
    std::uint64_t maxH = 1;
    std::uint64_t maxV = 1;
    for (std::size_t i = 0; i < count; ++i) {
        maxH = std::max<std::uint64_t>(maxH, body[6 + 3 * i + 1] >> 4);
        maxV = std::max<std::uint64_t>(maxV, body[6 + 3 * i + 1] & 15u);
    }
    std::uint64_t most = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t h = std::max<std::uint64_t>(1, body[6 + 3 * i + 1] >> 4);
        const std::uint64_t v = std::max<std::uint64_t>(1, body[6 + 3 * i + 1] & 15u);
        most = std::max(most, BlocksAcross(pWidth, h, maxH) * BlocksAcross(pHeight, v, maxV));
    }
    return most;
}

// Nullopt when the segments cannot be walked to the first scan: the decoder
// then says what is wrong.
std::optional<JpegCoding> ReadJpegCoding(std::span<const std::uint8_t> pData) {
    JpegCoding coding;
    try {
        JpegSegmentReader segments = JpegSegmentReader::PastStartOfImage(pData);
        while (const std::optional<JpegSegment> segment = segments.Next()) {
            if (IsJpegFrameHeader(segment->Marker)) {
                const JpegFrame frame = ReadJpegFrame(*segment);
                coding.Width = frame.Width;
                coding.Height = frame.Height;
                coding.Blocks = MostBlocks(*segment, frame.Width, frame.Height);
                coding.BitsPerBlock = segment->Marker <= 0xC1 ? 2 : segment->Marker == 0xC2 ? 1 : 0;
            } else if (segment->Marker == jpeg::Sos) {
                coding.ScanBytes = pData.size() - std::min(pData.size(), segments.ScanStart());
                return coding;
            }
        }
    } catch (const JpegFault&) {
    }
    return std::nullopt;
}

struct GifFrame {
    std::uint64_t Across = 0;  // on the screen
    std::uint64_t Down = 0;
    std::uint64_t DataBytes = 0;
};

// Walks past the data sub-blocks from pAt and their terminator; their bytes go to pBytes.
std::size_t SkipSubBlocks(std::span<const std::uint8_t> pData, std::size_t pAt, std::uint64_t* pBytes = nullptr) {
    while (pAt < pData.size() && pData[pAt] != 0) {
        const std::size_t length = pData[pAt];
        if (pBytes != nullptr) {
            *pBytes += std::min(length, pData.size() - pAt - 1);
        }
        pAt += 1 + length;
    }
    return pAt + 1;
}

std::size_t ColourTableBytes(std::uint8_t pFlags) { return (pFlags & 0x80) != 0 ? 3u << ((pFlags & 7) + 1) : 0; }

// The first frame's pixels on the screen and its LZW data; nullopt when the
// walk does not get there (giflib then says what is wrong).
std::optional<GifFrame> FirstGifFrame(std::span<const std::uint8_t> pData) {
    if (pData.size() < 13) {
        return std::nullopt;
    }
    const std::uint64_t screenWidth = LittleEndian16(pData.data() + 6);
    const std::uint64_t screenHeight = LittleEndian16(pData.data() + 8);
    for (std::size_t at = 13 + ColourTableBytes(pData[10]); at < pData.size();) {
        if (pData[at] == 0x21) {
            at = SkipSubBlocks(pData, at + 2);
        } else if (pData[at] == 0x2C && at + 10 <= pData.size()) {
            const std::uint8_t* frame = pData.data() + at + 1;
            const std::uint64_t left = LittleEndian16(frame);
            const std::uint64_t top = LittleEndian16(frame + 2);
            const std::uint64_t across =
                std::min(screenWidth, left + LittleEndian16(frame + 4)) - std::min(screenWidth, left);
            const std::uint64_t down =
                std::min(screenHeight, top + LittleEndian16(frame + 6)) - std::min(screenHeight, top);
            GifFrame first{across, down, 0};
            SkipSubBlocks(pData, at + 10 + ColourTableBytes(frame[8]) + 1, &first.DataBytes);
            return first;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

void CheckPngDataHoldsPixels(std::span<const std::uint8_t> pData, const std::string& pName) {
    if (pData.size() < 26) {
        return;
    }
    const std::uint64_t width = BigEndian32(pData.data() + 16);
    const std::uint64_t height = BigEndian32(pData.data() + 20);
    const std::uint64_t pixelBytes = width * height * PngBitsPerPixel(pData[24], pData[25]) / 8;
    const std::uint64_t dataBytes = PngImageDataBytes(pData);
    if (pixelBytes > dataBytes * kDeflateBytesPerByte * kMargin + kSmallPngBytes) {
        ThrowTooShort(pName, "PNG", dataBytes, width, height);
    }
}

void CheckJpegDataHoldsPixels(std::span<const std::uint8_t> pData, const std::string& pName) {
    const std::optional<JpegCoding> coding = ReadJpegCoding(pData);
    if (coding && coding->BitsPerBlock != 0 &&
        coding->Blocks * coding->BitsPerBlock > coding->ScanBytes * 8 * kMargin + kSmallJpegBlocks) {
        ThrowTooShort(pName, "JPEG", coding->ScanBytes, coding->Width, coding->Height);
    }
}

void CheckGifDataHoldsPixels(std::span<const std::uint8_t> pData, const std::string& pName) {
    const std::optional<GifFrame> frame = FirstGifFrame(pData);
    if (frame && frame->Across * frame->Down > frame->DataBytes * kLzwPixelsPerByte * kMargin + kSmallGifPixels) {
        ThrowTooShort(pName, "GIF", frame->DataBytes, frame->Across, frame->Down);
    }
}

}  // namespace veldrin
