#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "base/library_version.h"

namespace veldrin {

class PixelClaim;

struct RgbaImage {  // 8-bit RGBA, top row first, no padding
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::vector<std::uint8_t> Pixels;  // Width*Height*4
    // A decoded image's share of the pixel budget (pixel_budget.h), shared
    // by its copies and given back with the last of them.
    std::shared_ptr<const PixelClaim> Claim = nullptr;
};

enum class ImageFormat { Png, Jpeg, Gif, Unknown };

// Largest side and pixel count accepted from any file. The side is the most a
// JPEG can hold (its colour goes into one), so a longer image is refused
// before it is decoded rather than after; the pixel cap keeps the decoded RGBA
// buffer at 1 GiB at most. Both are checked right after the header, before
// the pixel buffer exists.
constexpr std::uint32_t kMaxSide = 65500;
#ifdef VELDRIN_FUZZ_MAX_PIXELS
// Fuzzing builds lower the cap, so that a few header bytes claiming a huge
// image cost milliseconds instead of seconds; the checks stay the same.
constexpr std::uint64_t kMaxPixels = VELDRIN_FUZZ_MAX_PIXELS;
#else
constexpr std::uint64_t kMaxPixels = 1ull << 28;
#endif

// By signature bytes only; the file name plays no part.
ImageFormat SniffFormat(std::span<const std::uint8_t> pData);

// Largest file read. Generous: no image within the pixel cap needs a file
// this large; the cap only keeps a huge file from filling memory.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 31;

// The whole file. Throws Error "<file>: cannot read: <reason>", or names the
// file as too large.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& pFile);
// The same for an image: a file that does not start like a PNG, JPEG or GIF
// is refused after its first bytes, without reading the rest. A large file is
// read in pieces, a stop looked for between them.
std::vector<std::uint8_t> ReadImageFile(const std::filesystem::path& pFile, std::stop_token pStop = {});

// What a file's header says, read without decoding any pixel.
struct ImageHeader {
    ImageFormat Format = ImageFormat::Unknown;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

// Reads only as far as the image's size: the PNG and GIF headers, the JPEG
// segments up to the frame header, walked as libjpeg walks them (a stray byte
// between segments is skipped). Throws the Error a decode would give for a
// file that is not a PNG, JPEG or GIF, is cut short before its size, or has a
// size Veldrin refuses, a JPEG's naming the byte where the fault lies
// ("<file>: truncated JPEG data: byte 6: ..."); a file that passes may still
// fail to decode further on. Cheap enough to ask for every file a user adds.
ImageHeader ReadImageHeader(const std::filesystem::path& pFile);

// Decodes a PNG, JPEG or GIF by its content. pName only appears in error
// messages (the file path as the user gave it). All functions here are
// safe to call from several threads at once.
//
// A file too short for the pixels its header declares is refused before
// they are allocated ("<file>: truncated PNG data: ..."), and the pixel
// buffer is claimed from the process's pixel budget (pixel_budget.h): the
// call waits there while other images hold it, a stop still heard.
//
// Those given a pStop throw veldrin::Stopped once a stop is requested: PNG
// and GIF decoding look between rows, JPEG decoding and encoding (one
// TurboJPEG call each) before and after the image, every decoder while it
// clears its pixel buffer, and the conversion from an embedded colour profile
// between bands of pixels.
//
// Colour with an embedded ICC profile (PNG iCCP, JPEG APP2) comes out as
// sRGB, alpha untouched; a profile that acts as sRGB, does not fit the
// pixels or cannot be read leaves them as decoded, as untagged ones are.
RgbaImage DecodeImage(std::span<const std::uint8_t> pData, const std::string& pName, std::stop_token pStop = {});

// A GIF's frames as a browser shows them, one at a time. Each frame is drawn
// over the picture before it at its offset, clipped to the screen, its
// transparent index leaving what lies beneath; before it, the previous
// frame's disposal is done: nothing (0, 1 and values without a meaning), its
// area cleared to transparent (2), or the picture put back as it was before
// that frame (3). Pixels no frame has painted are transparent. Memory stays
// one picture (two with disposal 3), however many frames. pData must outlive
// the reader; Stopped between rows once pStop is requested.
class GifFrames {
public:
    // Reads the header. Throws the Error DecodeImage would.
    GifFrames(std::span<const std::uint8_t> pData, std::string pName, std::stop_token pStop = {});
    ~GifFrames();
    GifFrames(GifFrames&&) noexcept;
    GifFrames& operator=(GifFrames&&) noexcept;

    // Composites the next frame; false once the file ends. Throws Error
    // "<name>: frame <n>: ..." when that frame is broken or cut short.
    bool Next();
    // The whole screen as the current frame shows it.
    const RgbaImage& Picture() const;
    // The current frame's delay in hundredths of a second, as the file gives it (0 when none).
    std::uint32_t Delay() const;
    // The current frame's number, 1 for the first.
    std::size_t Number() const;

private:
    struct State;
    std::unique_ptr<State> m_pState;
};

// Colour premultiplied by alpha (c * a / 255, rounded to nearest), alpha
// untouched; opaque pixels unchanged.
void PremultiplyAlpha(RgbaImage& pImage);

// Width*Height bytes, the alpha of each pixel, top row first.
std::vector<std::uint8_t> AlphaPlane(const RgbaImage& pImage);

// Both of the above in one pass over the pixels: returns the alpha plane and
// leaves the colour premultiplied. A stop is looked for between bands of pixels.
std::vector<std::uint8_t> TakeAlphaAndPremultiply(RgbaImage& pImage, std::stop_token pStop = {});

// Chroma resolution of an encoded JPEG: halved both ways (4:2:0) or full (4:4:4).
enum class ChromaSampling { Half, Full };

// Full chroma from this quality on. At equal bytes 4:4:4 gives less error
// than 4:2:0 at every quality measured (80 to 100, docs/encodings.md), so it
// starts right above the default quality, whose movies keep their bytes.
constexpr std::int32_t kFullChromaQuality = 81;
inline ChromaSampling ChromaFor(std::int32_t pQuality) {
    return pQuality >= kFullChromaQuality ? ChromaSampling::Full : ChromaSampling::Half;
}

// Baseline JPEG from the RGB of the pixels; alpha is ignored. Quality is
// clamped to 1..100 (0 and below -> 1, above 100 -> 100); chroma as
// ChromaFor(quality) gives it unless asked.
std::vector<std::uint8_t> EncodeJpeg(const RgbaImage& pImage, std::int32_t pQuality, const std::string& pName,
                                     std::stop_token pStop = {});
std::vector<std::uint8_t> EncodeJpeg(const RgbaImage& pImage, std::int32_t pQuality, ChromaSampling pChroma,
                                     const std::string& pName, std::stop_token pStop = {});

// A PNG of the pixels, straight alpha, exact: libpng at level 9 in the
// smallest form that keeps every pixel (palette of 1 to 8 bits, grey or RGB,
// alpha only when needed). Throws Error naming pName; Stopped between rows.
std::vector<std::uint8_t> EncodePng(const RgbaImage& pImage, const std::string& pName, std::stop_token pStop = {});

// The PNG file's own bytes, ancillary chunks stripped, when it is a plain
// 8-bit non-interlaced PNG that says nothing of its colour (no gAMA, sRGB,
// iCCP, cHRM; tRNS only on a palette) and what is kept decodes to exactly
// pDecoded (the file's pixels); otherwise nullopt.
std::optional<std::vector<std::uint8_t>> PlainPngBytes(std::span<const std::uint8_t> pData, const RgbaImage& pDecoded);

// Up to pMaxColours distinct RGBA values: the table (4 bytes an entry, in the
// order first seen) and one index a pixel. Nullopt when there are more.
struct ColourMap {
    std::vector<std::uint8_t> Table;
    std::vector<std::uint8_t> Indices;
};
std::optional<ColourMap> MapColours(const RgbaImage& pImage, std::size_t pMaxColours = 256);

// The pixels reordered as A, R, G, B; a stop looked for between bands.
std::vector<std::uint8_t> ToArgb(const RgbaImage& pImage, std::stop_token pStop = {});

// The JPEG file's own bytes for a movie that keeps it as it is: APPn and COM
// segments dropped, every other segment and the entropy-coded data unchanged,
// nothing after the end of image. Only a baseline, 8-bit, Huffman-coded file
// in greyscale or YCbCr with no colour profile that moves a colour (none, or
// one that acts as sRGB) qualifies; otherwise
// nullopt, and pWhyNot says why ("progressive", "CMYK", ...).
std::optional<std::vector<std::uint8_t>> KeepableJpeg(std::span<const std::uint8_t> pData, std::string& pWhyNot);

// libpng, TurboJPEG, giflib and Little CMS, in that order.
std::vector<LibraryVersion> ImagingLibraryVersions();

}  // namespace veldrin
