// veldrin_floor [--zlib-body MOVIE.swf] IMAGE.png...
//
// The physical floor of a conversion: what the libraries alone need for the
// same images on one thread. Each file is read, decoded by libpng to RGBA,
// JPEG-encoded by TurboJPEG (quality 80, 4:2:0) and its alpha plane compressed
// by zlib. No Veldrin code, no SWF work.
//
// --zlib-body times one-shot zlib compression of an uncompressed movie's body
// (everything after its 8-byte header): the extra floor of a compressed movie.
//
// Prints "key value" lines for bench/run.sh; times are wall-clock seconds.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "c_owners.h"

namespace veldrin::bench {

namespace {

constexpr int kQuality = 80;
constexpr std::size_t kSwfHeaderSize = 8;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point pStart) {
    return std::chrono::duration<double>(Clock::now() - pStart).count();
}

std::vector<std::uint8_t> ReadFile(const std::string& pFile) {
    const FileHandle file(std::fopen(pFile.c_str(), "rb"));
    if (!file) {
        throw std::runtime_error(pFile + ": cannot open");
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    return bytes;
}

struct Totals {
    std::size_t Images = 0;
    std::uint64_t Pixels = 0;
    std::uint64_t LargestRgba = 0;
    std::uint64_t JpegBytes = 0;
    std::uint64_t AlphaBytes = 0;
    double Read = 0, Decode = 0, Jpeg = 0, Alpha = 0, Zlib = 0;
};

struct Decoded {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::vector<std::uint8_t> Rgba;
};

Decoded DecodePng(const std::vector<std::uint8_t>& pData, const std::string& pName) {
    PngImage image;
    if (png_image_begin_read_from_memory(image.Get(), pData.data(), pData.size()) == 0) {
        throw std::runtime_error(pName + ": " + image->message);
    }
    image->format = PNG_FORMAT_RGBA;
    Decoded decoded{image->width, image->height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(*image.Get()))};
    if (png_image_finish_read(image.Get(), nullptr, decoded.Rgba.data(), 0, nullptr) == 0) {
        throw std::runtime_error(pName + ": " + image->message);
    }
    return decoded;
}

std::uint64_t EncodeJpeg(tjhandle pHandle, const Decoded& pImage, const std::string& pName) {
    unsigned char* output = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(pHandle, pImage.Rgba.data(), static_cast<int>(pImage.Width), 0,
                                   static_cast<int>(pImage.Height), TJPF_RGBA, &output, &size, TJSAMP_420,
                                   kQuality, 0);
    const TjBuffer buffer(output);
    if (status != 0) {
        throw std::runtime_error(pName + ": " + tjGetErrorStr2(pHandle));
    }
    return size;
}

std::vector<std::uint8_t> AlphaPlane(const Decoded& pImage) {
    std::vector<std::uint8_t> plane(pImage.Rgba.size() / 4);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        plane[i] = pImage.Rgba[4 * i + 3];
    }
    return plane;
}

// One-shot compress() into a buffer of compressBound() bytes; returns the stream size.
std::uint64_t Deflate(const std::uint8_t* pData, std::size_t pSize) {
    uLongf length = compressBound(static_cast<uLong>(pSize));
    const auto stream = std::make_unique_for_overwrite<std::uint8_t[]>(length);
    if (compress(stream.get(), &length, pData, static_cast<uLong>(pSize)) != Z_OK) {
        throw std::runtime_error("zlib compress failed");
    }
    return length;
}

void AddImage(tjhandle pHandle, const std::string& pFile, Totals& pTotals) {
    auto start = Clock::now();
    const std::vector<std::uint8_t> data = ReadFile(pFile);
    pTotals.Read += Since(start);
    start = Clock::now();
    const Decoded image = DecodePng(data, pFile);
    pTotals.Decode += Since(start);
    start = Clock::now();
    pTotals.JpegBytes += EncodeJpeg(pHandle, image, pFile);
    pTotals.Jpeg += Since(start);
    start = Clock::now();
    const std::vector<std::uint8_t> alpha = AlphaPlane(image);
    pTotals.Alpha += Since(start);
    start = Clock::now();
    pTotals.AlphaBytes += Deflate(alpha.data(), alpha.size());
    pTotals.Zlib += Since(start);
    ++pTotals.Images;
    pTotals.Pixels += alpha.size();
    pTotals.LargestRgba = std::max<std::uint64_t>(pTotals.LargestRgba, image.Rgba.size());
}

void TimeBodyCompression(const std::string& pMovie) {
    const std::vector<std::uint8_t> movie = ReadFile(pMovie);
    if (movie.size() < kSwfHeaderSize || movie[0] != 'F') {
        throw std::runtime_error(pMovie + ": not an uncompressed movie");
    }
    const auto start = Clock::now();
    const std::uint64_t stream = Deflate(movie.data() + kSwfHeaderSize, movie.size() - kSwfHeaderSize);
    const double seconds = Since(start);
    std::cout << "zlib_body_bytes " << movie.size() - kSwfHeaderSize << "\n"
              << "zlib_stream_bytes " << stream << "\n"
              << "zlib_seconds " << seconds << "\n";
}

void Print(const Totals& pTotals, double pSeconds) {
    std::cout << "images " << pTotals.Images << "\n"
              << "pixels " << pTotals.Pixels << "\n"
              << "largest_rgba " << pTotals.LargestRgba << "\n"
              << "jpeg_bytes " << pTotals.JpegBytes << "\n"
              << "alpha_bytes " << pTotals.AlphaBytes << "\n"
              << "read_seconds " << pTotals.Read << "\n"
              << "decode_seconds " << pTotals.Decode << "\n"
              << "jpeg_seconds " << pTotals.Jpeg << "\n"
              << "alpha_seconds " << pTotals.Alpha << "\n"
              << "zlib_alpha_seconds " << pTotals.Zlib << "\n"
              << "floor_seconds " << pSeconds << "\n";
}

int Run(int pArgc, char** pArgv) {
    std::string body;
    std::vector<std::string> images;
    for (int i = 1; i < pArgc; ++i) {
        const std::string_view arg = pArgv[i];
        if (arg == "--zlib-body" && i + 1 < pArgc) {
            body = pArgv[++i];
        } else {
            images.emplace_back(arg);
        }
    }
    if (images.empty() && body.empty()) {
        std::cerr << "usage: veldrin_floor [--zlib-body MOVIE.swf] IMAGE.png...\n";
        return 2;
    }
    if (!images.empty()) {
        const TjHandle handle(tjInitCompress());
        if (!handle) {
            throw std::runtime_error("cannot start TurboJPEG");
        }
        Totals totals;
        const auto start = Clock::now();
        for (const std::string& image : images) {
            AddImage(handle.get(), image, totals);
        }
        Print(totals, Since(start));
    }
    if (!body.empty()) {
        TimeBodyCompression(body);
    }
    return 0;
}

}  // namespace

}  // namespace veldrin::bench

int main(int argc, char** argv) {
    try {
        return veldrin::bench::Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "veldrin_floor: " << e.what() << "\n";
        return 1;
    }
}
