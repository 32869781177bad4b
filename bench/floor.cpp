// veldrin_floor [--fresh] [--zlib-body MOVIE.swf] IMAGE.png...
//
// The physical floor of a conversion: what the libraries alone need for the
// same images on one thread. Each file is read, decoded by libpng to RGBA,
// JPEG-encoded by TurboJPEG (quality 80, 4:2:0) and its alpha plane compressed
// by zlib. No Veldrin code, no SWF work.
//
// The buffers (file, pixels, JPEG, alpha plane, zlib stream) are kept from one
// image to the next, and the allocator is told to keep what it gets, so that
// only the libraries' own work is timed: otherwise glibc hands freed memory
// (zlib's deflate state, TurboJPEG's pools) back to the kernel and faults it in
// again for the next image, which on a virtual machine can cost more than the
// compression itself. --fresh gives every image new buffers and leaves the
// allocator as it is, as a plain program would; the difference is the price
// of new memory on this machine.
//
// --zlib-body times one-shot zlib compression of an uncompressed movie's body
// (everything after its 8-byte header): the extra floor of a compressed movie.
//
// Prints "key value" lines for bench/run.sh; times are wall-clock seconds.

#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "c_owners.h"

namespace veldrin::bench {

namespace {

constexpr int kQuality = 80;
constexpr std::size_t kSwfHeaderSize = 8;
// Below this, freed memory stays with the process and blocks come from the heap.
constexpr int kKeepBytes = 1 << 30;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point pStart) { return std::chrono::duration<double>(Clock::now() - pStart).count(); }

// This process's CPU time, user and system, in seconds.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Grows only: a kept buffer is reused without being cleared or freed.
void Fit(std::vector<std::uint8_t>& pBuffer, std::size_t pSize) {
    if (pBuffer.size() < pSize) {
        pBuffer.resize(pSize);
    }
}

// The size first, then one read into pOut. Returns the file's size.
std::size_t ReadFile(const std::string& pFile, std::vector<std::uint8_t>& pOut) {
    const FileHandle file(std::fopen(pFile.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        throw std::runtime_error(pFile + ": cannot open");
    }
    const long size = std::ftell(file.get());
    std::rewind(file.get());
    if (size < 0) {
        throw std::runtime_error(pFile + ": cannot read");
    }
    const auto count = static_cast<std::size_t>(size);
    Fit(pOut, count);
    if (std::fread(pOut.data(), 1, count, file.get()) != count) {
        throw std::runtime_error(pFile + ": cannot read");
    }
    return count;
}

// Everything one image needs, kept across images unless --fresh.
struct Buffers {
    std::vector<std::uint8_t> File;
    std::vector<std::uint8_t> Rgba;
    std::vector<std::uint8_t> Alpha;
    std::vector<std::uint8_t> Stream;
    TjBuffer Jpeg;
    unsigned long JpegCapacity = 0;
};

struct Totals {
    std::size_t Images = 0;
    std::uint64_t Pixels = 0;
    std::uint64_t LargestRgba = 0;
    std::uint64_t JpegBytes = 0;
    std::uint64_t AlphaBytes = 0;
    double Read = 0, Decode = 0, Jpeg = 0, Alpha = 0, Zlib = 0;
};

struct Size {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

Size DecodePng(std::span<const std::uint8_t> pData, std::vector<std::uint8_t>& pRgba, const std::string& pName) {
    PngImage image;
    if (png_image_begin_read_from_memory(image.Get(), pData.data(), pData.size()) == 0) {
        throw std::runtime_error(pName + ": " + image->message);
    }
    image->format = PNG_FORMAT_RGBA;
    Fit(pRgba, PNG_IMAGE_SIZE(*image.Get()));
    if (png_image_finish_read(image.Get(), nullptr, pRgba.data(), 0, nullptr) == 0) {
        throw std::runtime_error(pName + ": " + image->message);
    }
    return {image->width, image->height};
}

// Into a kept TurboJPEG buffer of the worst-case size, so TurboJPEG never reallocates.
std::uint64_t EncodeJpeg(tjhandle pHandle, Size pSize, Buffers& pBuffers, const std::string& pName) {
    const auto width = static_cast<int>(pSize.Width);
    const auto height = static_cast<int>(pSize.Height);
    const unsigned long worst = tjBufSize(width, height, TJSAMP_420);
    if (pBuffers.JpegCapacity < worst) {
        pBuffers.Jpeg.reset(tjAlloc(static_cast<int>(worst)));
        pBuffers.JpegCapacity = pBuffers.Jpeg ? worst : 0;
    }
    unsigned char* output = pBuffers.Jpeg.get();
    unsigned long size = pBuffers.JpegCapacity;
    if (tjCompress2(pHandle, pBuffers.Rgba.data(), width, 0, height, TJPF_RGBA, &output, &size, TJSAMP_420, kQuality,
                    TJFLAG_NOREALLOC) != 0) {
        throw std::runtime_error(pName + ": " + tjGetErrorStr2(pHandle));
    }
    return size;
}

void ExtractAlpha(const std::vector<std::uint8_t>& pRgba, std::size_t pPixels, std::vector<std::uint8_t>& pAlpha) {
    Fit(pAlpha, pPixels);
    for (std::size_t i = 0; i < pPixels; ++i) {
        pAlpha[i] = pRgba[4 * i + 3];
    }
}

// One-shot compress() into a buffer of compressBound() bytes; returns the stream size.
std::uint64_t Deflate(std::span<const std::uint8_t> pData, std::vector<std::uint8_t>& pStream) {
    uLongf length = compressBound(static_cast<uLong>(pData.size()));
    Fit(pStream, length);
    if (compress(pStream.data(), &length, pData.data(), static_cast<uLong>(pData.size())) != Z_OK) {
        throw std::runtime_error("zlib compress failed");
    }
    return length;
}

void AddImage(tjhandle pHandle, const std::string& pFile, Buffers& pBuffers, Totals& pTotals) {
    auto start = Clock::now();
    const std::size_t fileSize = ReadFile(pFile, pBuffers.File);
    pTotals.Read += Since(start);
    start = Clock::now();
    const Size size = DecodePng(std::span(pBuffers.File).first(fileSize), pBuffers.Rgba, pFile);
    const std::size_t pixels = std::size_t{size.Width} * size.Height;
    pTotals.Decode += Since(start);
    start = Clock::now();
    pTotals.JpegBytes += EncodeJpeg(pHandle, size, pBuffers, pFile);
    pTotals.Jpeg += Since(start);
    start = Clock::now();
    ExtractAlpha(pBuffers.Rgba, pixels, pBuffers.Alpha);
    pTotals.Alpha += Since(start);
    start = Clock::now();
    pTotals.AlphaBytes += Deflate(std::span(pBuffers.Alpha).first(pixels), pBuffers.Stream);
    pTotals.Zlib += Since(start);
    ++pTotals.Images;
    pTotals.Pixels += pixels;
    pTotals.LargestRgba = std::max<std::uint64_t>(pTotals.LargestRgba, pixels * 4);
}

void TimeBodyCompression(const std::string& pMovie) {
    std::vector<std::uint8_t> movie;
    const std::size_t size = ReadFile(pMovie, movie);
    if (size < kSwfHeaderSize || movie[0] != 'F') {
        throw std::runtime_error(pMovie + ": not an uncompressed movie");
    }
    const std::span<const std::uint8_t> body = std::span(movie).subspan(kSwfHeaderSize, size - kSwfHeaderSize);
    std::vector<std::uint8_t> stream;
    const auto start = Clock::now();
    const std::uint64_t streamSize = Deflate(body, stream);
    const double seconds = Since(start);
    std::cout << "zlib_body_bytes " << body.size() << "\n"
              << "zlib_stream_bytes " << streamSize << "\n"
              << "zlib_seconds " << seconds << "\n";
}

void Print(const Totals& pTotals, double pSeconds, double pCpuSeconds) {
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
              << "floor_seconds " << pSeconds << "\n"
              << "cpu_seconds " << pCpuSeconds << "\n";
}

void TimeImages(const std::vector<std::string>& pImages, bool pFresh) {
    const TjHandle handle(tjInitCompress());
    if (!handle) {
        throw std::runtime_error("cannot start TurboJPEG");
    }
    Totals totals;
    Buffers kept;
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    for (const std::string& image : pImages) {
        if (pFresh) {
            Buffers fresh;
            AddImage(handle.get(), image, fresh, totals);
        } else {
            AddImage(handle.get(), image, kept, totals);
        }
    }
    const double seconds = Since(start);
    Print(totals, seconds, CpuSeconds() - cpuStart);
}

int Run(int pArgc, char** pArgv) {
    std::string body;
    bool fresh = false;
    std::vector<std::string> images;
    for (int i = 1; i < pArgc; ++i) {
        const std::string_view arg = pArgv[i];
        if (arg == "--zlib-body" && i + 1 < pArgc) {
            body = pArgv[++i];
        } else if (arg == "--fresh") {
            fresh = true;
        } else {
            images.emplace_back(arg);
        }
    }
    if (images.empty() && body.empty()) {
        std::cerr << "usage: veldrin_floor [--fresh] [--zlib-body MOVIE.swf] IMAGE.png...\n";
        return 2;
    }
    if (!fresh) {
        mallopt(M_TRIM_THRESHOLD, kKeepBytes);
        mallopt(M_MMAP_THRESHOLD, kKeepBytes);
    }
    if (!images.empty()) {
        TimeImages(images, fresh);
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
