#include "imaging/imaging.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>

#include "base/error.h"
#include "base/memory.h"
#include "base/stop.h"
#include "imaging/c_handles.h"
#include "imaging/decoders.h"
#include "imaging/pixel_budget.h"

namespace veldrin {

namespace {

// How much of a file is read, or of a pixel buffer cleared, between two looks
// for a stop.
constexpr std::size_t kPiece = std::size_t{4} << 20;

bool StartsWith(std::span<const std::uint8_t> pData, std::span<const std::uint8_t> pPrefix) {
    return pData.size() >= pPrefix.size() && std::equal(pPrefix.begin(), pPrefix.end(), pData.begin());
}

std::string SizeText(std::uint64_t pWidth, std::uint64_t pHeight) {
    return std::to_string(pWidth) + "x" + std::to_string(pHeight) + " px";
}

}  // namespace

ImageFormat SniffFormat(std::span<const std::uint8_t> pData) {
    // Only the first four PNG bytes: a file whose line-ending bytes were
    // mangled in transfer then gets libpng's own diagnosis instead of "not a PNG".
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    static constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    static constexpr std::uint8_t kGif87[] = {'G', 'I', 'F', '8', '7', 'a'};
    static constexpr std::uint8_t kGif89[] = {'G', 'I', 'F', '8', '9', 'a'};
    if (StartsWith(pData, kPng)) {
        return ImageFormat::Png;
    }
    if (StartsWith(pData, kJpeg)) {
        return ImageFormat::Jpeg;
    }
    if (StartsWith(pData, kGif87) || StartsWith(pData, kGif89)) {
        return ImageFormat::Gif;
    }
    return ImageFormat::Unknown;
}

void ThrowCannotRead(const std::filesystem::path& pFile, int pErrno) {
    throw Error(pFile.string() + ": cannot read: " + std::generic_category().message(pErrno));
}

void ThrowNotAnImage(const std::string& pName) { throw Error(pName + ": not a PNG, JPEG or GIF image"); }

void ThrowTooLarge(const std::filesystem::path& pFile, std::uintmax_t pSize) {
    throw Error(pFile.string() + ": the file is " + std::to_string(pSize) + " bytes, larger than Veldrin reads (" +
                std::to_string(kMaxFileBytes >> 30) + " GiB)");
}

namespace {

// Only a file has a size to read up to: a device such as /dev/zero never ends,
// a FIFO can be read only once. (The system's own word for them, "Operation
// not supported", says nothing a user can act on.)
void CheckRegularFile(const std::filesystem::path& pFile) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(pFile, error).type();
    const char* what = type == std::filesystem::file_type::directory ? "a folder"
                       : type == std::filesystem::file_type::fifo    ? "a FIFO"
                       : type == std::filesystem::file_type::socket  ? "a socket"
                       : type == std::filesystem::file_type::character || type == std::filesystem::file_type::block
                           ? "a device"
                           : nullptr;
    if (what != nullptr) {
        throw Error(pFile.string() + ": cannot read: not a regular file (it is " + what + ")");
    }
}

// Reads pFile whole. pCheckStart sees the first bytes (up to kSniffBytes)
// before the rest is read, so a file can be refused without reading it all.
template <typename CheckStart>
std::vector<std::uint8_t> ReadWhole(const std::filesystem::path& pFile, CheckStart pCheckStart,
                                    const std::stop_token& pStop) {
    constexpr std::size_t kSniffBytes = 8;
    CheckRegularFile(pFile);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(pFile, error);
    if (error) {
        throw Error(pFile.string() + ": cannot read: " + error.message());
    }
    const FileHandle file(std::fopen(pFile.c_str(), "rb"));
    if (!file) {
        ThrowCannotRead(pFile, errno);
    }
    std::vector<std::uint8_t> bytes(std::min<std::uintmax_t>(size, kSniffBytes));
    std::size_t done = std::fread(bytes.data(), 1, bytes.size(), file.get());
    pCheckStart(std::span<const std::uint8_t>(bytes.data(), done));
    if (size > kMaxFileBytes) {
        ThrowTooLarge(pFile, size);
    }
    if (done == bytes.size()) {
        bytes.reserve(static_cast<std::size_t>(size));
        while (done == bytes.size() && done < size) {
            ThrowIfStopRequested(pStop);
            bytes.resize(done + static_cast<std::size_t>(std::min<std::uintmax_t>(kPiece, size - done)));
            done += std::fread(bytes.data() + done, 1, bytes.size() - done, file.get());
        }
    }
    // The size is only a hint: the file may have changed since it was taken.
    std::uint8_t chunk[4096];
    while (done == bytes.size() && !std::feof(file.get()) && !std::ferror(file.get())) {
        const std::size_t more = std::fread(chunk, 1, sizeof chunk, file.get());
        if (done + more > kMaxFileBytes) {
            ThrowTooLarge(pFile, done + more);
        }
        bytes.insert(bytes.end(), chunk, chunk + more);
        done += more;
    }
    if (std::ferror(file.get())) {
        ThrowCannotRead(pFile, errno);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& pFile) {
    return ReadWhole(pFile, [](std::span<const std::uint8_t>) {}, {});
}

std::vector<std::uint8_t> ReadImageFile(const std::filesystem::path& pFile, std::stop_token pStop) {
    return ReadWhole(
        pFile,
        [&](std::span<const std::uint8_t> pStart) {
            if (SniffFormat(pStart) == ImageFormat::Unknown) {
                ThrowNotAnImage(pFile.string());
            }
        },
        pStop);
}

void CheckImageSize(std::uint64_t pWidth, std::uint64_t pHeight, const std::string& pName) {
    if (pWidth == 0 || pHeight == 0) {
        throw Error(pName + ": image is " + SizeText(pWidth, pHeight) + ", it has no pixels");
    }
    if (pWidth > kMaxSide || pHeight > kMaxSide || pWidth * pHeight > kMaxPixels) {
        throw Error(pName + ": " + SizeText(pWidth, pHeight) + " is larger than Veldrin accepts");
    }
}

RgbaImage MakeRgbaImage(std::uint32_t pWidth, std::uint32_t pHeight, const std::string& pName,
                        const std::stop_token& pStop) {
    CheckImageSize(pWidth, pHeight, pName);
    RgbaImage image;
    image.Width = pWidth;
    image.Height = pHeight;
    const std::size_t bytes = std::size_t{pWidth} * pHeight * 4;
    image.Claim = PixelBudget::Shared().Claim(bytes, pStop);
    image.Pixels.reserve(bytes);
    AdviseHugePages(image.Pixels.data(), bytes);
    while (image.Pixels.size() < bytes) {
        ThrowIfStopRequested(pStop);
        image.Pixels.resize(std::min(bytes, image.Pixels.size() + kPiece));
    }
    return image;
}

RgbaImage DecodeImage(std::span<const std::uint8_t> pData, const std::string& pName, std::stop_token pStop) {
    switch (SniffFormat(pData)) {
    case ImageFormat::Png:
        return DecodePng(pData, pName, pStop);
    case ImageFormat::Jpeg:
        return DecodeJpeg(pData, pName, pStop);
    case ImageFormat::Gif:
        return DecodeGif(pData, pName, pStop);
    case ImageFormat::Unknown:
        break;
    }
    ThrowNotAnImage(pName);
}

}  // namespace veldrin
