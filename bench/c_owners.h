#pragma once

// Owners for the C handles the benchmark tools use directly. The floor must not
// touch Veldrin's code, so these are its own rather than imaging/c_handles.h.

#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <memory>
#include <type_traits>

namespace veldrin::bench {

// A png_image whose control structure is released on every path out.
class PngImage {
public:
    PngImage() { m_image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&m_image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    png_image* operator->() { return &m_image; }
    png_image* Get() { return &m_image; }

private:
    png_image m_image{};
};

struct TjDestroyer {
    void operator()(void* pHandle) const noexcept { tjDestroy(pHandle); }
};
using TjHandle = std::unique_ptr<std::remove_pointer_t<tjhandle>, TjDestroyer>;

struct TjFreer {
    void operator()(unsigned char* pBuffer) const noexcept { tjFree(pBuffer); }
};
using TjBuffer = std::unique_ptr<unsigned char, TjFreer>;

struct FileCloser {
    void operator()(std::FILE* pFile) const noexcept { std::fclose(pFile); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace veldrin::bench
