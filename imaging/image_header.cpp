// The size of an image from its header alone, for checking a file the moment
// a user adds it: a few bytes for PNG and GIF, the JPEG markers up to the
// frame header, never the pixels.

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "base/error.h"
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

// Reads JPEG segments one by one from a file.
class MarkerReader {
public:
    MarkerReader(std::FILE* pFile, const std::string& pName) : m_file(pFile), m_name(pName) {}

    std::uint8_t Byte() {
        const int c = std::fgetc(m_file);
        if (c == EOF) {
            if (std::ferror(m_file)) {
                ThrowCannotRead(m_name, errno);
            }
            throw Error(m_name + ": truncated JPEG data");
        }
        return static_cast<std::uint8_t>(c);
    }
    std::uint32_t Word() {
        const std::uint8_t high = Byte();
        return std::uint32_t{high} << 8 | Byte();
    }
    // The next marker code; fill bytes (FF FF ...) are allowed before it.
    std::uint8_t Marker() {
        if (Byte() != 0xFF) {
            throw Error(m_name + ": cannot decode JPEG: no marker where a segment should start");
        }
        std::uint8_t code = Byte();
        while (code == 0xFF) {
            code = Byte();
        }
        return code;
    }
    void Skip(std::uint32_t pBytes) {
        if (std::fseek(m_file, static_cast<long>(pBytes), SEEK_CUR) != 0) {
            ThrowCannotRead(m_name, errno);
        }
    }

private:
    std::FILE* m_file;
    const std::string& m_name;
};

bool IsStandalone(std::uint8_t pCode) { return pCode == 0x01 || pCode == 0xD8 || (pCode >= 0xD0 && pCode <= 0xD7); }

// SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(std::uint8_t pCode) {
    return pCode >= 0xC0 && pCode <= 0xCF && pCode != 0xC4 && pCode != 0xC8 && pCode != 0xCC;
}

ImageHeader JpegHeader(std::FILE* pFile, const std::string& pName) {
    if (std::fseek(pFile, 2, SEEK_SET) != 0) {  // past SOI
        ThrowCannotRead(pName, errno);
    }
    MarkerReader reader(pFile, pName);
    for (;;) {
        const std::uint8_t code = reader.Marker();
        if (IsStandalone(code)) {
            continue;
        }
        if (code == 0xDA || code == 0xD9) {
            throw Error(pName + ": cannot decode JPEG: no frame header before the image data");
        }
        const std::uint32_t length = reader.Word();
        if (length < 2) {
            throw Error(pName + ": cannot decode JPEG: a segment of " + std::to_string(length) + " bytes");
        }
        if (IsFrameHeader(code)) {
            reader.Byte();  // sample precision
            const std::uint32_t height = reader.Word();
            return {ImageFormat::Jpeg, reader.Word(), height};
        }
        reader.Skip(length - 2);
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
        header = JpegHeader(file.get(), name);
        break;
    case ImageFormat::Unknown:
        ThrowNotAnImage(name);
    }
    CheckImageSize(header.Width, header.Height, name);
    return header;
}

}  // namespace veldrin
