#pragma once

// Owners for the C libraries' handles, so that every exit path releases them.

#include <gif_lib.h>
#include <lcms2.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <memory>
#include <type_traits>

namespace veldrin {

struct FileCloser {
    void operator()(std::FILE* pFile) const noexcept { std::fclose(pFile); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// libpng's png struct with its info struct, what reading and writing share;
// the two kinds below create and destroy them together.
class PngStructs {
public:
    PngStructs(const PngStructs&) = delete;
    PngStructs& operator=(const PngStructs&) = delete;

    bool Valid() const { return m_png != nullptr && m_info != nullptr; }
    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

protected:
    explicit PngStructs(png_structp pPng)
        : m_png(pPng), m_info(pPng != nullptr ? png_create_info_struct(pPng) : nullptr) {}
    ~PngStructs() = default;

    png_structp m_png;
    png_infop m_info;
};

class PngReadStruct : public PngStructs {
public:
    PngReadStruct(png_voidp pErrorState, png_error_ptr pOnError, png_error_ptr pOnWarning)
        : PngStructs(png_create_read_struct(PNG_LIBPNG_VER_STRING, pErrorState, pOnError, pOnWarning)) {}
    ~PngReadStruct() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
};

class PngWriteStruct : public PngStructs {
public:
    PngWriteStruct(png_voidp pErrorState, png_error_ptr pOnError, png_error_ptr pOnWarning)
        : PngStructs(png_create_write_struct(PNG_LIBPNG_VER_STRING, pErrorState, pOnError, pOnWarning)) {}
    ~PngWriteStruct() { png_destroy_write_struct(&m_png, &m_info); }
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

// Little CMS's profiles and transforms are opaque pointers.
struct LcmsProfileCloser {
    void operator()(void* pProfile) const noexcept { cmsCloseProfile(pProfile); }
};
using LcmsProfile = std::unique_ptr<std::remove_pointer_t<cmsHPROFILE>, LcmsProfileCloser>;

struct LcmsTransformDeleter {
    void operator()(void* pTransform) const noexcept { cmsDeleteTransform(pTransform); }
};
using LcmsTransform = std::unique_ptr<std::remove_pointer_t<cmsHTRANSFORM>, LcmsTransformDeleter>;

// Both throw Error when TurboJPEG cannot create the handle.
TjHandle MakeTjCompressor();
TjHandle MakeTjDecompressor();

}  // namespace veldrin
