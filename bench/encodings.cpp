// veldrin_encodings [-q N] SET_DIR...: what each encoding costs and loses, per
// set of images (a folder's PNG, JPEG and GIF files, any depth). Prints
// Markdown tables (docs/encodings.md holds a run):
//   - bitmap tag bytes and mean error for JPEG, lossless, PNG and automatic at
//     quality N (default: veldrin-pack's);
//   - automatic at margins of 0 to 50 %, to choose the margin;
//   - JPEG colour at 4:2:0 against 4:4:4 at high qualities, to choose where
//     full chroma starts.
// Error: mean absolute difference per channel between what a player shows
// (premultiplied RGBA read back from the tag, colour clamped to alpha as
// players clamp it: DecodeEncodedBitmap) and the file's own pixels
// premultiplied, over every channel of every pixel (0..255).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/error.h"
#include "imaging/imaging.h"
#include "packer/bitmap_readback.h"
#include "packer/encoding_options.h"
#include "packer/packer.h"

namespace veldrin::bench {

namespace {

struct Figure {
    double Bytes = 0;
    double ErrorSum = 0;  // per-channel absolute error, summed
    double Channels = 0;
    void Add(std::size_t pBytes, const RgbaImage& pShown, const RgbaImage& pSource) {
        Bytes += static_cast<double>(pBytes);
        for (std::size_t i = 0; i < pSource.Pixels.size(); ++i) {
            ErrorSum += std::abs(pShown.Pixels[i] - pSource.Pixels[i]);
        }
        Channels += static_cast<double>(pSource.Pixels.size());
    }
    double Error() const { return Channels > 0 ? ErrorSum / Channels : 0; }
};

std::vector<std::filesystem::path> ImagesIn(const std::filesystem::path& pFolder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pFolder)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".png" || extension == ".jpg" || extension == ".gif")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

EncodingOptions Options(Encoding pMode, std::int32_t pQuality) {
    EncodingOptions options;
    options.Mode = pMode;
    options.JpegQuality = pQuality;
    return options;
}

// Measure takes the JPEG, lossless and PNG bitmaps by their place in kEncodings.
static_assert(kEncodings[0] == Encoding::Jpeg && kEncodings[1] == Encoding::Lossless && kEncodings[2] == Encoding::Png);
constexpr int kMargins[] = {0, 5, 10, 20, 30, 50};
constexpr int kChromaQualities[] = {80, 85, 90, 92, 95, 98, 100};

struct SetFigures {
    std::string Name;
    std::size_t Images = 0;
    Figure Modes[kEncodings.size()];
    Figure Margins[std::size(kMargins)];
    std::size_t LosslessChosen[std::size(kMargins)] = {};
    Figure Half[std::size(kChromaQualities)];
    Figure Full[std::size(kChromaQualities)];
};

// Auto at another margin, from the JPEG and the best lossless bitmap.
void AddMargins(SetFigures& pSet, const EncodedBitmap& pJpeg, const RgbaImage& pJpegShown,
                const EncodedBitmap& pLossless, const RgbaImage& pSource) {
    for (std::size_t m = 0; m < std::size(kMargins); ++m) {
        const bool lossless = pLossless.Body.size() <=
                              pJpeg.Body.size() + pJpeg.Body.size() * static_cast<std::size_t>(kMargins[m]) / 100;
        pSet.LosslessChosen[m] += lossless ? 1 : 0;
        pSet.Margins[m].Add(lossless ? pLossless.Body.size() : pJpeg.Body.size(), lossless ? pSource : pJpegShown,
                            pSource);
    }
}

void AddChroma(SetFigures& pSet, const RgbaImage& pPremultiplied, const std::string& pName) {
    for (std::size_t q = 0; q < std::size(kChromaQualities); ++q) {
        for (const ChromaSampling chroma : {ChromaSampling::Half, ChromaSampling::Full}) {
            const Bytes jpeg = EncodeJpeg(pPremultiplied, kChromaQualities[q], chroma, pName);
            RgbaImage shown = DecodeImage(jpeg, pName);
            for (std::size_t i = 0; i < shown.Pixels.size(); i += 4) {
                // The alpha plane beside it, colour clamped to it, as players show it.
                const std::uint8_t alpha = pPremultiplied.Pixels[i + 3];
                for (std::size_t c = 0; c < 3; ++c) {
                    shown.Pixels[i + c] = std::min(shown.Pixels[i + c], alpha);
                }
                shown.Pixels[i + 3] = alpha;
            }
            (chroma == ChromaSampling::Half ? pSet.Half : pSet.Full)[q].Add(jpeg.size(), shown, pPremultiplied);
        }
    }
}

SetFigures Measure(const std::filesystem::path& pFolder, std::int32_t pQuality) {
    SetFigures set;
    set.Name = pFolder.filename().string();
    for (const auto& file : ImagesIn(pFolder)) {
        RgbaImage source;
        try {
            source = DecodeImage(ReadFileBytes(file), file.string());
        } catch (const Error&) {
            continue;  // the corpus holds broken files on purpose
        }
        PremultiplyAlpha(source);
        ++set.Images;
        EncodedBitmap bitmaps[kEncodings.size()];
        RgbaImage shown[kEncodings.size()];
        for (std::size_t m = 0; m < kEncodings.size(); ++m) {
            bitmaps[m] = EncodeBitmap(file, Options(kEncodings[m], pQuality));
            shown[m] = DecodeEncodedBitmap(bitmaps[m], file.string());
            set.Modes[m].Add(bitmaps[m].Body.size(), shown[m], source);
        }
        const EncodedBitmap& lossless = bitmaps[1].Body.size() < bitmaps[2].Body.size() ? bitmaps[1] : bitmaps[2];
        AddMargins(set, bitmaps[0], shown[0], lossless, source);
        AddChroma(set, source, file.string());
    }
    return set;
}

void PrintTables(const std::vector<SetFigures>& pSets, std::int32_t pQuality) {
    std::printf("### Bitmap bytes and mean error at quality %d\n\n| set | images |", pQuality);
    for (const Encoding mode : kEncodings) {
        const std::string name(EncodingKey(mode));
        std::printf(" %s bytes | %s error |", name.c_str(), name.c_str());
    }
    std::printf("\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const SetFigures& set : pSets) {
        std::printf("| %s | %zu |", set.Name.c_str(), set.Images);
        for (const Figure& figure : set.Modes) {
            std::printf(" %.0f | %.3f |", figure.Bytes, figure.Error());
        }
        std::printf("\n");
    }
    std::printf("\n### Automatic at other margins (bytes, error, images made lossless)\n\n| set |");
    for (const int margin : kMargins) {
        std::printf(" %d %% |", margin);
    }
    std::printf("\n|---|---:|---:|---:|---:|---:|---:|\n");
    for (const SetFigures& set : pSets) {
        std::printf("| %s |", set.Name.c_str());
        for (std::size_t m = 0; m < std::size(kMargins); ++m) {
            std::printf(" %.0f, %.3f, %zu |", set.Margins[m].Bytes, set.Margins[m].Error(), set.LosslessChosen[m]);
        }
        std::printf("\n");
    }
    std::printf(
        "\n### JPEG colour: 4:2:0 against 4:4:4 (bytes, error)\n\n| set | quality | 4:2:0 bytes | 4:2:0 error |"
        " 4:4:4 bytes | 4:4:4 error | bytes 4:4:4 / 4:2:0 |\n|---|---:|---:|---:|---:|---:|---:|\n");
    for (const SetFigures& set : pSets) {
        for (std::size_t q = 0; q < std::size(kChromaQualities); ++q) {
            std::printf("| %s | %d | %.0f | %.3f | %.0f | %.3f | %.3f |\n", set.Name.c_str(), kChromaQualities[q],
                        set.Half[q].Bytes, set.Half[q].Error(), set.Full[q].Bytes, set.Full[q].Error(),
                        set.Full[q].Bytes / set.Half[q].Bytes);
        }
    }
}

}  // namespace

int Run(int pArgc, char** pArgv) {
    std::int32_t quality = kDefaultJpegQuality;
    std::vector<SetFigures> sets;
    for (int i = 1; i < pArgc; ++i) {
        const std::string argument = pArgv[i];
        if (argument == "-q" && i + 1 < pArgc) {
            quality = std::stoi(pArgv[++i]);
            continue;
        }
        sets.push_back(Measure(argument, quality));
        std::fprintf(stderr, "measured %s\n", argument.c_str());
    }
    if (sets.empty()) {
        std::cerr << "usage: veldrin_encodings [-q N] SET_DIR...\n";
        return 2;
    }
    PrintTables(sets, quality);
    return 0;
}

}  // namespace veldrin::bench

int main(int pArgc, char** pArgv) { return veldrin::bench::Run(pArgc, pArgv); }
