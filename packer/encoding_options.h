#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldrin {

// How an image becomes the movie's bitmap. Equal options give equal bitmaps
// from the same file, so encoded bitmaps can be kept and reused by them.
enum class Encoding {
    Jpeg,      // JPEG colour and a zlib alpha plane (DefineBitsJPEG3)
    Lossless,  // premultiplied ARGB or a colour table, zlib (DefineBitsLossless2)
    Png,       // one PNG, straight alpha (DefineBitsJPEG2)
    Auto,      // per image: lossless when it costs at most kLosslessMarginPercent more than JPEG
};

// Every encoding, in the order menus and help texts list them.
constexpr std::array<Encoding, 4> kEncodings = {Encoding::Jpeg, Encoding::Lossless, Encoding::Png, Encoding::Auto};

// The word that names an encoding on the command line, in list files and in
// benchmarks: "jpeg", "lossless", "png", "auto".
constexpr std::string_view EncodingKey(Encoding pMode) {
    switch (pMode) {
    case Encoding::Lossless:
        return "lossless";
    case Encoding::Png:
        return "png";
    case Encoding::Auto:
        return "auto";
    case Encoding::Jpeg:
        break;
    }
    return "jpeg";
}

// The encoding a word names (EncodingKey's inverse); nothing for any other word.
constexpr std::optional<Encoding> EncodingFromKey(std::string_view pKey) {
    for (const Encoding mode : kEncodings)
        if (EncodingKey(mode) == pKey)
            return mode;
    return std::nullopt;
}

// How much larger than its JPEG an image's best lossless form may be and
// still be chosen by Encoding::Auto, in percent (docs/encodings.md).
constexpr std::int32_t kLosslessMarginPercent = 20;

// The JPEG quality a conversion uses unless told otherwise.
constexpr std::int32_t kDefaultJpegQuality = 80;

struct EncodingOptions {
    std::int32_t JpegQuality = kDefaultJpegQuality;
    Encoding Mode = Encoding::Jpeg;
    // A baseline JPEG file goes in as it is (metadata stripped) with an
    // opaque alpha plane, whatever Mode says; other JPEG files are encoded by
    // Mode, and the bitmap's Warning says why.
    bool KeepJpeg = false;
    // A GIF of more than one frame becomes a sprite of many frames, each
    // picture encoded by Mode; off, only its first frame is taken.
    bool Animate = false;
    bool operator==(const EncodingOptions&) const = default;
};

// What a JPEG file that could not be kept as it is is told as: the warning
// when it was encoded afresh, and the same refusal as an error where
// warnings are errors and nothing is encoded (any other line as it is).
inline constexpr std::string_view kNotKeptWarning = ": encoded afresh, not kept as it is (";
inline constexpr std::string_view kNotKeptError = ": cannot be kept as it is (";
inline std::string NotKeptWarning(const std::string& pName, const std::string& pWhyNot) {
    return pName + std::string(kNotKeptWarning) + pWhyNot + ")";
}
inline std::string WarningAsError(std::string pLine) {
    if (const std::size_t at = pLine.find(kNotKeptWarning); at != std::string::npos) {
        pLine.replace(at, kNotKeptWarning.size(), kNotKeptError);
    }
    return pLine;
}

// The one rule for an image with an encoding of its own (a row's, a list
// line's): it replaces the common encoding; quality and keeping JPEG files
// stay common, as does animating GIFs.
constexpr EncodingOptions WithOwnEncoding(EncodingOptions pCommon, std::optional<Encoding> pOwn) {
    if (pOwn)
        pCommon.Mode = *pOwn;
    return pCommon;
}

// Whether two options give every image the same bitmap: the quality counts
// only where a JPEG may be written (Lossless and PNG have none to change).
constexpr bool SameBitmaps(EncodingOptions pA, EncodingOptions pB) {
    for (EncodingOptions* options : {&pA, &pB}) {
        if (options->Mode == Encoding::Lossless || options->Mode == Encoding::Png) {
            options->JpegQuality = kDefaultJpegQuality;
        }
    }
    return pA == pB;
}

}  // namespace veldrin
