// The size of an image from its header alone, for checking a file the moment
// a user adds it: a few bytes for PNG and GIF, the JPEG segments up to the
// frame header, never the pixels.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "base/jpeg_segments.h"
#include "imaging/c_handles.h"
#include "imaging/decoders.h"

namespace veldrin {

namespace {

// The first bytes hold the whole PNG (IHDR) and GIF (screen) headers.
constexpr std::size_t kHeadBytes = 24;

struct Head {
    std::array<std::uint8_t, kHeadBytes> Bytes{};
    std::size_t Size = 0;
};

std::uint32_t BigEndian16(const std::uint8_t* pBytes) { return std::uint32_t{pBytes[0]} << 8 | pBytes[1]; }

std::uint32_t LittleEndian16(const std::uint8_t* pBytes) { return std::uint32_t{pBytes[1]} << 8 | pBytes[0]; }

std::uint32_t BigEndian32(const std::uint8_t* pBytes) {
    return std::uint32_t{pBytes[0]} << 24 | std::uint32_t{pBytes[1]} << 16 | BigEndian16(pBytes + 2);
}

ImageHeader PngHeader(const Head& pHead, const std::string& pName) {
    // Signature (8), then IHDR's length (4), type (4), width (4), height (4).
    if (pHead.Size < 24) {
        throw Error(pName + ": truncated PNG data");
    }
    const std::uint8_t* ihdr = pHead.Bytes.data() + 12;
    if (ihdr[0] != 'I' || ihdr[1] != 'H' || ihdr[2] != 'D' || ihdr[3] != 'R') {
        throw Error(pName + ": cannot decode PNG: the header chunk (IHDR) does not come first");
    }
    return {ImageFormat::Png, BigEndian32(ihdr + 4), BigEndian32(ihdr + 8)};
}

ImageHeader GifHeader(const Head& pHead, const std::string& pName) {
    // "GIF89a", then the logical screen's width and height.
    if (pHead.Size < 10) {
        throw Error(pName + ": truncated GIF data");
    }
    return {ImageFormat::Gif, LittleEndian16(pHead.Bytes.data() + 6), LittleEndian16(pHead.Bytes.data() + 8)};
}

// The first read of a JPEG: the frame header of nearly every file lies
// within it; files with more metadata before it are read further.
constexpr std::size_t kJpegFirstRead = std::size_t{64} << 10;

[[noreturn]] void ThrowJpegFault(const std::string& pName, const JpegFault& pFault) {
    throw Error(pName + (pFault.RunsPastEnd ? ": truncated JPEG data: byte " : ": cannot decode JPEG: byte ") +
                std::to_string(pFault.Offset) + ": " + pFault.What);
}

// The size in the frame header, nullopt when pHead ends before it. Markers
// that libjpeg refuses before a frame are refused here too.
std::optional<ImageHeader> FrameIn(std::span<const std::uint8_t> pHead) {
    JpegSegmentReader segments = JpegSegmentReader::PastStartOfImage(pHead);
    while (const std::optional<JpegSegment> segment = segments.Next()) {
        if (IsJpegFrameHeader(segment->Marker)) {
            const JpegFrame frame = ReadJpegFrame(*segment);
            return ImageHeader{ImageFormat::Jpeg, frame.Width, frame.Height};
        }
        switch (segment->Marker) {
        case jpeg::Soi:
            throw JpegFault{segment->Offset, "a second start of image (SOI)"};
        case jpeg::Eoi:
            throw JpegFault{segment->Offset, "no frame header before the end of the image (EOI)"};
        case jpeg::Sos:
            throw JpegFault{segment->Offset, "no frame header before the image data"};
        default:
            break;
        }
    }
    return std::nullopt;
}

// Reads on from pFile until pHead holds pSize bytes; false when the file ends first.
bool ReadUpTo(std::FILE* pFile, std::vector<std::uint8_t>& pHead, std::size_t pSize, const std::string& pName) {
    const std::size_t had = pHead.size();
    if (pSize <= had) {
        return true;
    }
    pHead.resize(pSize);
    const std::size_t got = std::fread(pHead.data() + had, 1, pSize - had, pFile);
    if (std::ferror(pFile)) {
        ThrowCannotRead(pName, errno);
    }
    pHead.resize(had + got);
    return pHead.size() == pSize;
}

// pHead holds the file's first bytes and pFile is past them. Read in growing
// pieces, walked from the start each time, until the frame header is whole.
ImageHeader JpegHeader(std::FILE* pFile, std::vector<std::uint8_t> pHead, std::uintmax_t pFileSize,
                       const std::string& pName) {
    for (std::size_t size = kJpegFirstRead;; size *= 2) {
        const auto piece = static_cast<std::size_t>(std::min<std::uintmax_t>(size, pFileSize));
        const bool more = ReadUpTo(pFile, pHead, piece, pName) && piece < pFileSize;
        std::optional<ImageHeader> header;
        try {
            header = FrameIn(pHead);
        } catch (const JpegFault& fault) {
            if (!more || !fault.RunsPastEnd) {
                ThrowJpegFault(pName, fault);
            }
            continue;
        }
        if (header) {
            return *header;
        }
        if (!more) {
            ThrowJpegFault(pName, {pHead.size(), "the data ends before any frame header", true});
        }
    }
}

}  // namespace

ImageHeader ReadImageHeader(const std::filesystem::path& pFile) {
    const std::string name = pFile.string();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(pFile, error);
    if (error) {
        throw Error(name + ": cannot read: " + error.message());
    }
    const FileHandle file(std::fopen(pFile.c_str(), "rb"));
    if (!file) {
        ThrowCannotRead(pFile, errno);
    }
    Head head;
    head.Size = std::fread(head.Bytes.data(), 1, head.Bytes.size(), file.get());
    if (std::ferror(file.get())) {
        ThrowCannotRead(pFile, errno);
    }
    const ImageFormat format = SniffFormat(std::span<const std::uint8_t>(head.Bytes.data(), head.Size));
    if (format == ImageFormat::Unknown) {
        ThrowNotAnImage(name);
    }
    if (size > kMaxFileBytes) {
        ThrowTooLarge(pFile, size);
    }
    ImageHeader header;
    switch (format) {
    case ImageFormat::Png:
        header = PngHeader(head, name);
        break;
    case ImageFormat::Gif:
        header = GifHeader(head, name);
        break;
    case ImageFormat::Jpeg:
        header = JpegHeader(
            file.get(), {head.Bytes.begin(), head.Bytes.begin() + static_cast<std::ptrdiff_t>(head.Size)}, size, name);
        break;
    case ImageFormat::Unknown:
        ThrowNotAnImage(name);
    }
    CheckImageSize(header.Width, header.Height, name);
    return header;
}

}  // namespace veldrin
