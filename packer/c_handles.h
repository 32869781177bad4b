#pragma once

// Owners for the C libraries' handles, so that every exit path releases them.

#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>

#include <memory>
#include <type_traits>

namespace veldrin {

// png_image lives on the stack; png_image_free releases what libpng hung on it.
class PngImage {
public:
    PngImage() {
        m_image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&m_image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* operator->() { return &m_image; }
    png_image* Get() { return &m_image; }
    const char* Message() const { return m_image.message; }

private:
    png_image m_image{};
};

struct TjDestroyer {
    void operator()(void* pHandle) const noexcept { tjDestroy(pHandle); }
};
using TjHandle = std::unique_ptr<std::remove_pointer_t<tjhandle>, TjDestroyer>;

// TurboJPEG's own allocations must go back through tjFree.
struct TjFreer {
    void operator()(unsigned char* pBuffer) const noexcept { tjFree(pBuffer); }
};
using TjBuffer = std::unique_ptr<unsigned char, TjFreer>;

struct GifCloser {
    void operator()(GifFileType* pFile) const noexcept {
        int error = 0;
        DGifCloseFile(pFile, &error);  // a close error after decoding changes nothing
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Both throw Error when TurboJPEG cannot create the handle.
TjHandle MakeTjCompressor();
TjHandle MakeTjDecompressor();

}  // namespace veldrin
