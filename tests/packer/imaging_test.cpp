/*
 * Tests the imaging layer: sniffing the format from leading bytes, reading files, decoding PNG,
 * GIF and JPEG into RGBA images, the size limits checked from headers, premultiplying alpha and
 * taking the alpha plane, and baseline JPEG encoding. Where it can, each decode is checked against
 * facts read independently of the decoder: PNG header bytes, libpng's 16-bit linear reader, or
 * TurboJPEG's own decompressor. Refusals go through DecodeError and Refused, which catch Error and
 * require the message to begin with the given name and ": ". The parameterised tables are built
 * from directory listings under VELDRIN_CORPUS_DIR, so IsComplete guards their sizes. A final test
 * decodes and encodes on four threads and compares each result with a single-threaded one.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "encoder/error.h"
#include "hex.h"
#include "packer/imaging.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::Hex;

// Every corpus file lives below the compile-time corpus directory, in the pngsuite, gif and jpeg
// folders.
fs::path Corpus(const std::string& pRelative) {
    return fs::path(VELDRIN_CORPUS_DIR) / pRelative;
}

// Fixtures are small purpose-made files kept apart from the corpus.
fs::path Fixture(const std::string& pName) {
    return fs::path(VELDRIN_FIXTURE_DIR) / pName;
}

// The full path is passed as the name, so refusals of corpus files start with that path.
RgbaImage DecodeFile(const fs::path& pFile) {
    return DecodeImage(ReadFileBytes(pFile), pFile.string());
}

// The Error text of decoding pData as pName, or "" if it decoded.
std::string DecodeError(const Bytes& pData, const std::string& pName) {
    // Only Error is caught here; any other exception escapes and fails the calling test.
    try {
        DecodeImage(pData, pName);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Refused with a message that starts with the file name and holds pFragment.
::testing::AssertionResult Refused(const Bytes& pData, const std::string& pName, const std::string& pFragment) {
    const std::string message = DecodeError(pData, pName);
    // rfind with position 0 is a starts-with test. An empty pFragment is always found, so callers
    // that pass "" check only the name prefix and that the data was refused.
    if (message.rfind(pName + ": ", 0) == 0 && message.find(pFragment) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    // An empty "got" in this message means the data was accepted.
    return ::testing::AssertionFailure() << "expected \"" << pName << ": ..." << pFragment << "...\", got \""
                                         << message << "\"";
}

::testing::AssertionResult Refused(const fs::path& pFile, const std::string& pFragment) {
    return Refused(ReadFileBytes(pFile), pFile.string(), pFragment);
}

std::uint8_t AlphaAt(const RgbaImage& pImage, std::uint32_t pX, std::uint32_t pY) {
    // Row-major with four bytes per pixel and alpha fourth; widening to size_t before multiplying
    // keeps large images from overflowing 32 bits. Example: (3,2) in a 4-wide image is byte
    // (2*4+3)*4+3 = 47.
    return pImage.Pixels[(std::size_t{pY} * pImage.Width + pX) * 4 + 3];
}

std::size_t CountAlpha(const RgbaImage& pImage, std::uint8_t pAlpha) {
    // Counting through AlphaPlane also exercises it on every image these tests decode.
    const Bytes plane = AlphaPlane(pImage);
    return static_cast<std::size_t>(std::count(plane.begin(), plane.end(), pAlpha));
}

double MeanAbsDifference(const Bytes& pA, const Bytes& pB) {
    double sum = 0;
    for (std::size_t i = 0; i < pA.size(); ++i) {
        // The uint8_t operands promote to int, so the difference is signed before std::abs.
        sum += std::abs(pA[i] - pB[i]);
    }
    return sum / static_cast<double>(pA.size());
}

// Sorted names of the corpus files in pFolder ending in pExtension.
std::vector<std::string> CorpusFiles(const std::string& pFolder, const std::string& pExtension,
                                     const std::function<bool(const std::string&)>& pKeep) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload makes a missing folder give an empty list instead of throwing;
    // IsComplete then fails on the count.
    for (const auto& entry : fs::directory_iterator(Corpus(pFolder), error)) {
        const std::string name = entry.path().filename().string();
        // extension() keeps the dot, so callers pass ".png", not "png".
        if (entry.path().extension() == pExtension && pKeep(name)) {
            names.push_back(name);
        }
    }
    // Directory order is unspecified; sorting keeps parameter order and names stable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

bool IsCorruptPng(const std::string& pName) {
    // Names that begin with 'x' are treated as PngSuite's deliberately broken files.
    return pName[0] == 'x';
}

std::vector<std::string> ValidPngs() {
    return CorpusFiles("pngsuite", ".png", [](const std::string& pName) { return !IsCorruptPng(pName); });
}

std::vector<std::string> CorruptPngs() {
    return CorpusFiles("pngsuite", ".png", IsCorruptPng);
}

std::string TestNameOf(const ::testing::TestParamInfo<std::string>& pInfo) {
    // gtest parameter names may hold only letters, digits and underscores; the stem drops the
    // extension and anything else becomes '_', so "a-b.png" gives "a_b".
    std::string name = fs::path(pInfo.param).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

std::uint32_t BigEndian32(const Bytes& pData, std::size_t pAt) {
    // PNG stores integers big-endian; there is no bounds check, so pAt + 3 must lie inside pData.
    // Example: bytes 00 00 01 00 give 256.
    return static_cast<std::uint32_t>(pData[pAt]) << 24 | static_cast<std::uint32_t>(pData[pAt + 1]) << 16 |
           static_cast<std::uint32_t>(pData[pAt + 2]) << 8 | pData[pAt + 3];
}

void PutBigEndian32(Bytes& pData, std::size_t pAt, std::uint32_t pValue) {
    // Shifts of 24, 16, 8 and 0 write the most significant byte first, the inverse of BigEndian32.
    for (int i = 0; i < 4; ++i) {
        pData[pAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pValue >> (24 - 8 * i));
    }
}

struct PngFacts {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    // Set from the colour type's alpha bit or from any tRNS chunk found in the chunk walk.
    bool HasAlpha = false;  // an alpha channel or a tRNS chunk
};

// Read straight from the chunks, independently of the decoder.
PngFacts ReadPngFacts(const Bytes& pData) {
    // Offsets follow the PNG layout: an 8-byte signature, IHDR's length and type, then width at
    // 16, height at 20 and colour type at 25, where bit value 4 marks an alpha channel.
    PngFacts facts{BigEndian32(pData, 16), BigEndian32(pData, 20), (pData[25] & 4) != 0};
    // Each chunk is length, type, data and CRC, so the next one starts 12 + length bytes on; the
    // walk stops when fewer than 8 bytes remain for a chunk's length and type.
    for (std::size_t at = 8; at + 8 <= pData.size(); at += 12 + BigEndian32(pData, at)) {
        facts.HasAlpha = facts.HasAlpha || std::string(pData.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                       pData.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "tRNS";
    }
    return facts;
}

// A PNG whose IHDR claims pWidth x pHeight, with a correct CRC; the pixel data stays basn6a08's.
Bytes PngClaiming(std::uint32_t pWidth, std::uint32_t pHeight) {
    Bytes data = ReadFileBytes(Corpus("pngsuite/basn6a08.png"));
    PutBigEndian32(data, 16, pWidth);
    PutBigEndian32(data, 20, pHeight);
    // The IHDR CRC covers its 4-byte type and 13 data bytes from offset 12 and is stored at 29;
    // rewriting it makes the refusal come from the size claim, not from a CRC error.
    PutBigEndian32(data, 29, static_cast<std::uint32_t>(crc32(0, data.data() + 12, 17)));
    return data;
}

// ---------------------------------------------------------------- PngSuite

TEST(ImagingCorpus, IsComplete) {
    // Guards the parameterised tables below against a moved or emptied corpus.
    EXPECT_EQ(ValidPngs().size(), 161u);
    EXPECT_EQ(CorruptPngs().size(), 14u);
}

class PngSuiteValid : public ::testing::TestWithParam<std::string> {};

// Size and the alpha plane are checked against header facts read without the decoder.
TEST_P(PngSuiteValid, DecodesToTheHeaderSizeWithAFullAlphaPlane) {
    const fs::path file = Corpus("pngsuite/" + GetParam());
    const Bytes data = ReadFileBytes(file);
    const PngFacts facts = ReadPngFacts(data);
    const RgbaImage image = DecodeImage(data, file.string());
    EXPECT_EQ(image.Width, facts.Width);
    EXPECT_EQ(image.Height, facts.Height);
    // ASSERT, not EXPECT, so a short buffer stops the test before AlphaPlane reads past it.
    ASSERT_EQ(image.Pixels.size(), std::size_t{facts.Width} * facts.Height * 4);
    EXPECT_EQ(AlphaPlane(image).size(), std::size_t{facts.Width} * facts.Height);
    // Files with alpha are not checked value by value here; the PngDecode tests below do that for
    // chosen files.
    if (!facts.HasAlpha) {
        EXPECT_EQ(CountAlpha(image, 255), std::size_t{facts.Width} * facts.Height) << "opaque file, alpha not 255";
    }
}

// One test per valid file, named by its stem through TestNameOf.
INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteValid, ::testing::ValuesIn(ValidPngs()), TestNameOf);

struct CorruptCase {
    const char* File;
    const char* Fragment;
};

class PngSuiteCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(PngSuiteCorrupt, IsRefusedNamingTheFile) {
    // "cannot decode PNG: " only pins the prefix; the rest of the message is libpng's own text.
    EXPECT_TRUE(Refused(Corpus(std::string("pngsuite/") + GetParam().File), GetParam().Fragment));
}

// The first three fail the signature check and never reach libpng, while xs7n0g01 passes it and is
// refused by libpng; two rows pin which chunk's CRC failed.
INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteCorrupt,
                         ::testing::Values(CorruptCase{"xs1n0g01.png", "not a PNG, JPEG or GIF image"},
                                           CorruptCase{"xs2n0g01.png", "not a PNG, JPEG or GIF image"},
                                           CorruptCase{"xs4n0g01.png", "not a PNG, JPEG or GIF image"},
                                           CorruptCase{"xs7n0g01.png", "cannot decode PNG: "},
                                           CorruptCase{"xcrn0g04.png", "cannot decode PNG: "},
                                           CorruptCase{"xlfn0g04.png", "cannot decode PNG: "},
                                           CorruptCase{"xhdn0g08.png", "cannot decode PNG: IHDR: CRC error"},
                                           CorruptCase{"xc1n0g08.png", "cannot decode PNG: "},
                                           CorruptCase{"xc9n2c08.png", "cannot decode PNG: "},
                                           CorruptCase{"xd0n2c08.png", "cannot decode PNG: "},
                                           CorruptCase{"xd3n2c08.png", "cannot decode PNG: "},
                                           CorruptCase{"xd9n2c08.png", "cannot decode PNG: "},
                                           CorruptCase{"xdtn0g01.png", "cannot decode PNG: "},
                                           CorruptCase{"xcsn0g01.png", "cannot decode PNG: IDAT: CRC error"}),
                         [](const auto& pInfo) { return fs::path(pInfo.param.File).stem().string(); });

TEST(PngDecode, EightBitAlphaIsTakenAsStored) {
    // basn6a08: alpha rises left to right, x * 255 / 31, the same on every row.
    const RgbaImage image = DecodeFile(Corpus("pngsuite/basn6a08.png"));
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            // Integer division: x = 31 gives 255, x = 1 gives 8, x = 0 gives 0.
            ASSERT_EQ(AlphaAt(image, x, y), x * 255 / 31) << "at " << x << "," << y;
        }
    }
}

TEST(PngDecode, PaletteTrnsGivesPartialAlphas) {
    // tm3n3p02: four 16x16 quadrants with palette alphas 0, 85, 170, 255.
    const RgbaImage image = DecodeFile(Corpus("pngsuite/tm3n3p02.png"));
    EXPECT_EQ(AlphaAt(image, 0, 0), 0);
    EXPECT_EQ(AlphaAt(image, 31, 0), 85);
    EXPECT_EQ(AlphaAt(image, 0, 31), 170);
    EXPECT_EQ(AlphaAt(image, 31, 31), 255);
    // 256 pixels is exactly one 16x16 quadrant.
    EXPECT_EQ(CountAlpha(image, 85), 256u);
}

TEST(PngDecode, TrnsColourBecomesTransparentInEveryColourType) {
    // The same picture as grey, RGB and 16-bit with one tRNS colour, and as palettes:
    // each gives the same mask of alpha 0 around an opaque centre.
    const RgbaImage reference = DecodeFile(Corpus("pngsuite/tbrn2c08.png"));
    EXPECT_EQ(AlphaAt(reference, 0, 0), 0);
    EXPECT_EQ(AlphaAt(reference, 16, 16), 255);
    // Alpha only 0 or 255 over all 32x32 = 1024 pixels: the tRNS colour gives a hard mask, not
    // partial alphas.
    EXPECT_EQ(CountAlpha(reference, 0) + CountAlpha(reference, 255), 1024u);
    for (const char* file : {"tbbn2c16.png", "tbgn2c16.png", "tbwn0g16.png"}) {
        EXPECT_EQ(AlphaPlane(DecodeFile(Corpus(std::string("pngsuite/") + file))), AlphaPlane(reference)) << file;
    }
    const RgbaImage palette = DecodeFile(Corpus("pngsuite/tbbn3p08.png"));
    for (const char* file : {"tbgn3p08.png", "tbwn3p08.png", "tbyn3p08.png", "tp1n3p08.png"}) {
        EXPECT_EQ(AlphaPlane(DecodeFile(Corpus(std::string("pngsuite/") + file))), AlphaPlane(palette)) << file;
    }
    const RgbaImage grey4 = DecodeFile(Corpus("pngsuite/tbbn0g04.png"));
    EXPECT_EQ(AlphaAt(grey4, 0, 0), 0);
    EXPECT_EQ(AlphaAt(grey4, 16, 16), 255);
    for (const char* file : {"tp0n0g08.png", "tp0n2c08.png", "tp0n3p08.png"}) {  // no tRNS: opaque
        EXPECT_EQ(CountAlpha(DecodeFile(Corpus(std::string("pngsuite/") + file)), 255), 1024u) << file;
    }
}

// The file's 16-bit alpha, read through libpng's linear output, which keeps alpha exact.
std::vector<std::uint16_t> SixteenBitAlpha(const fs::path& pFile) {
    // libpng's simplified API needs a zeroed struct with version set before the begin call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_file(&image, pFile.c_str()), 0);
    image.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
    // PNG_IMAGE_SIZE counts bytes; the linear format has 16-bit samples, so the element count is
    // half.
    std::vector<std::uint16_t> rgba(PNG_IMAGE_SIZE(image) / 2);
    EXPECT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0);
    std::vector<std::uint16_t> alpha;
    // Every fourth sample from index 3 is alpha in the RGBA order asked for.
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        alpha.push_back(rgba[i]);
    }
    return alpha;
}

TEST(PngDecode, SixteenBitAlphaIsRoundedToEightBits) {
    // Interlaced files included: libpng's simplified reader scrambles those.
    for (const char* file : {"basn4a16.png", "basi4a16.png", "basn6a16.png", "basi6a16.png", "bgai4a16.png",
                             "bgan6a16.png", "bggn4a16.png", "bgyn6a16.png"}) {
        const fs::path path = Corpus(std::string("pngsuite/") + file);
        const std::vector<std::uint16_t> wide = SixteenBitAlpha(path);
        const Bytes plane = AlphaPlane(DecodeFile(path));
        ASSERT_EQ(plane.size(), wide.size()) << file;
        for (std::size_t i = 0; i < plane.size(); ++i) {
            // Round to nearest: adding 32767, about half of 65535, before dividing. Example: 257
            // gives (65535 + 32767) / 65535 = 1; 65535 gives 255.
            ASSERT_EQ(plane[i], (wide[i] * 255u + 32767u) / 65535u) << file << " pixel " << i;
        }
    }
}

TEST(PngDecode, InterlacedFilesDecodeLikeTheirPlainTwins) {
    // basi0g01 / basn0g01, s05i3p02 / s05n3p02 and so on: the same pixels, Adam7 or not.
    for (const std::string& name : ValidPngs()) {
        std::string twin = name;
        // The fourth character of these PngSuite names is 'i' for interlaced and 'n' for not; the
        // twin swaps it to 'n'.
        twin[3] = 'n';
        // Skips plain files, whose twin is themselves, and interlaced files without a plain twin.
        if (name[3] != 'i' || !fs::exists(Corpus("pngsuite/" + twin))) {
            continue;
        }
        // Comparing whole Pixels vectors also compares their sizes.
        EXPECT_EQ(DecodeFile(Corpus("pngsuite/" + name)).Pixels, DecodeFile(Corpus("pngsuite/" + twin)).Pixels)
            << name << " vs " << twin;
    }
}

TEST(PngDecode, UntaggedColourIsLeftExact) {
    // No gAMA chunk: the colour comes out as stored, beside the alpha of each pixel.
    const RgbaImage image = DecodeFile(Fixture("alpha_2x2.png"));
    ASSERT_EQ(image.Width, 2u);
    ASSERT_EQ(image.Height, 2u);
    EXPECT_EQ(image.Pixels, Hex("C8643200 C8643240 C8643280 C86432FF"));
}

TEST(PngDecode, TruncatedDataIsRefused) {
    const Bytes whole = ReadFileBytes(Corpus("pngsuite/basi6a16.png"));
    // Cuts start after the 8-byte signature, so sniffing passes and the decoder must refuse; they
    // stop before the last 12 bytes, since the final cut below shows that dropping only IEND
    // decodes.
    for (std::size_t cut = 8; cut < whole.size() - 12; cut += 97) {
        EXPECT_TRUE(Refused(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), "cut.png", ""))
            << "cut at " << cut;
    }
    const Bytes half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    // At half the file the exact message is pinned, not just the name prefix.
    EXPECT_EQ(DecodeError(half, "cut.png"), "cut.png: truncated PNG data");
    // Only the IEND chunk missing: every pixel is there, so it decodes.
    const Bytes noEnd(whole.begin(), whole.end() - 12);
    EXPECT_EQ(DecodeError(noEnd, "noend.png"), "");
}

// ---------------------------------------------------------------- GIF

struct GifCase {
    const char* File;
    std::uint32_t Width;
    std::uint32_t Height;
    // Expected number of pixels with alpha 0.
    std::size_t Transparent;
};

class GifCorpus : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifCorpus, FirstFrameOnTheScreenCanvas) {
    const RgbaImage image = DecodeFile(Corpus(std::string("gif/") + GetParam().File));
    EXPECT_EQ(image.Width, GetParam().Width);
    EXPECT_EQ(image.Height, GetParam().Height);
    ASSERT_EQ(AlphaPlane(image).size(), std::size_t{GetParam().Width} * GetParam().Height);
    EXPECT_EQ(CountAlpha(image, 0), GetParam().Transparent);
    // GIF transparency is all or nothing, so every alpha must be 0 or 255.
    EXPECT_EQ(CountAlpha(image, 0) + CountAlpha(image, 255), AlphaPlane(image).size()) << "alpha only 0 or 255";
}

INSTANTIATE_TEST_SUITE_P(Gif, GifCorpus,
                         ::testing::Values(GifCase{"hopper.gif", 128, 128, 0},
                                           GifCase{"transparent.gif", 200, 150, 20114},
                                           GifCase{"hopper_resized.gif", 64, 64, 0},
                                           GifCase{"first_frame_transparency.gif", 75, 50, 2500},
                                           GifCase{"dispose_bgnd.gif", 100, 100, 0},
                                           GifCase{"missing_background.gif", 32, 32, 871},
                                           GifCase{"chi.gif", 320, 240, 0},
                                           GifCase{"dispose_bgnd_transparency.gif", 38, 32, 572}),
                         [](const auto& pInfo) { return fs::path(pInfo.param.File).stem().string(); });

TEST(GifDecode, UncoveredColumnsAreTransparent) {
    // The interlaced 50x50 frame starts at x = 25 on a 75x50 screen.
    const RgbaImage image = DecodeFile(Corpus("gif/first_frame_transparency.gif"));
    for (std::uint32_t y = 0; y < 50; ++y) {
        for (std::uint32_t x = 0; x < 25; ++x) {
            ASSERT_EQ(AlphaAt(image, x, y), 0) << "at " << x << "," << y;
        }
    }
}

TEST(GifDecode, FrameIsClippedAndBadIndicesAreSafe) {
    // 4x2 screen, colours red and green, transparent index 1. A 4x3 frame at (2,0)
    // runs off the right and bottom edges; index 3 lies past the table.
    const RgbaImage image = DecodeFile(Fixture("clipped_frame.gif"));
    ASSERT_EQ(image.Width, 4u);
    ASSERT_EQ(image.Height, 2u);
    EXPECT_EQ(image.Pixels, Hex("00000000 00000000 FF0000FF 00000000"
                                "00000000 00000000 000000FF FF0000FF"));
}

TEST(GifDecode, BrokenFilesAreRefused) {
    // Three distinct refusals: the decoder's own error, a zero-sized header, and a file with no
    // image descriptor.
    EXPECT_TRUE(Refused(Corpus("gif/decompression_bomb.gif"), "cannot decode GIF: "));
    EXPECT_TRUE(Refused(Corpus("gif/zero_width.gif"), "image is 0x32 px, it has no pixels"));
    EXPECT_TRUE(Refused(Fixture("no_image.gif"), "no image in file"));
    const Bytes whole = ReadFileBytes(Corpus("gif/hopper.gif"));
    // Cuts start after the 6-byte signature so every cut is sniffed as GIF, stepping 331 bytes up
    // to nine tenths of the file.
    for (std::size_t cut = 6; cut < whole.size() * 9 / 10; cut += 331) {
        EXPECT_TRUE(Refused(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), "cut.gif", ""))
            << "cut at " << cut;
    }
}

// ---------------------------------------------------------------- JPEG

struct JpegCase {
    const char* File;
    std::uint32_t Width;
    std::uint32_t Height;
};

class JpegCorpus : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegCorpus, DecodesOpaque) {
    const RgbaImage image = DecodeFile(Corpus(std::string("jpeg/") + GetParam().File));
    EXPECT_EQ(image.Width, GetParam().Width);
    EXPECT_EQ(image.Height, GetParam().Height);
    ASSERT_EQ(image.Pixels.size(), std::size_t{GetParam().Width} * GetParam().Height * 4);
    // JPEG carries no alpha, so every pixel must come out opaque.
    EXPECT_EQ(CountAlpha(image, 255), std::size_t{GetParam().Width} * GetParam().Height);
}

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegCorpus,
                         ::testing::Values(JpegCase{"hopper.jpg", 128, 128}, JpegCase{"app13-multiple.jpg", 256, 160},
                                           JpegCase{"hopper_16bit_qtables.jpg", 128, 128},
                                           JpegCase{"hopper_gray.jpg", 128, 128},
                                           JpegCase{"pil_sample_cmyk.jpg", 100, 100},
                                           JpegCase{"pil_sample_rgb.jpg", 100, 100}),
                         [](const auto& pInfo) {
                             std::string name = fs::path(pInfo.param.File).stem().string();
                             // gtest names may not contain '-', as in app13-multiple.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(JpegDecode, GreyscaleIsExpandedToRgb) {
    const RgbaImage image = DecodeFile(Corpus("jpeg/hopper_gray.jpg"));
    for (std::size_t i = 0; i < image.Pixels.size(); i += 4) {
        // Grey is expanded by copying the one channel into red, green and blue exactly.
        ASSERT_TRUE(image.Pixels[i] == image.Pixels[i + 1] && image.Pixels[i] == image.Pixels[i + 2])
            << "pixel " << i / 4;
    }
}

TEST(JpegDecode, AdobeCmykLooksLikeItsRgbTwin) {
    // Inverted CMYK read the wrong way round would be off by about 200 per channel.
    const RgbaImage cmyk = DecodeFile(Corpus("jpeg/pil_sample_cmyk.jpg"));
    const RgbaImage rgb = DecodeFile(Corpus("jpeg/pil_sample_rgb.jpg"));
    ASSERT_EQ(cmyk.Pixels.size(), rgb.Pixels.size());
    EXPECT_LT(MeanAbsDifference(cmyk.Pixels, rgb.Pixels), 8.0);
}

TEST(JpegDecode, TruncatedDataIsRefused) {
    EXPECT_TRUE(Refused(Corpus("jpeg/truncated_jpeg.jpg"), "truncated JPEG data"));
    for (const char* file : {"hopper.jpg", "app13-multiple.jpg"}) {
        const Bytes whole = ReadFileBytes(Corpus(std::string("jpeg/") + file));
        // Cuts start at 3 so the FF D8 FF signature stays and sniffing passes; with cut below size
        // - 2 even the longest cut loses more than the final EOI marker.
        for (std::size_t cut = 3; cut < whole.size() - 2; cut += 509) {
            EXPECT_TRUE(Refused(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), "cut.jpg", ""))
                << file << " cut at " << cut;
        }
    }
}

// ---------------------------------------------------------------- sniffing and files

TEST(SniffFormat, BySignatureBytes) {
    const struct {
        const char* Bytes;
        ImageFormat Format;
    } cases[] = {
        {"89 50 4E 47 0D 0A 1A 0A 00", ImageFormat::Png},
        {"89 50 4E 47", ImageFormat::Png},  // the rest is left to libpng to diagnose
        {"89 50 4E", ImageFormat::Unknown},
        {"FF D8 FF E0", ImageFormat::Jpeg},
        {"FF D8 FF", ImageFormat::Jpeg},
        {"FF D8", ImageFormat::Unknown},
        {"47 49 46 38 37 61", ImageFormat::Gif},  // GIF87a
        {"47 49 46 38 39 61 01", ImageFormat::Gif},  // GIF89a
        {"47 49 46 38 38 61", ImageFormat::Unknown},  // GIF88a
        {"42 4D 36 00", ImageFormat::Unknown},  // BMP
        {"", ImageFormat::Unknown},
    };
    // The rows show the lengths needed: four bytes for PNG, three for JPEG, six for GIF; anything
    // shorter, including empty input, is Unknown.
    for (const auto& row : cases) {
        EXPECT_EQ(SniffFormat(Hex(row.Bytes)), row.Format) << row.Bytes;
    }
}

TEST(SniffFormat, ContentDecidesNotTheName) {
    EXPECT_TRUE(Refused(Fixture("not_an_image.txt"), "not a PNG, JPEG or GIF image"));
    EXPECT_TRUE(Refused(Fixture("empty.png"), "not a PNG, JPEG or GIF image"));
    // A PNG under a .gif name decodes as PNG: only the leading bytes choose the decoder.
    const RgbaImage image = DecodeFile(Fixture("png_named_as.gif"));
    EXPECT_EQ(AlphaPlane(image), Hex("00 40 80 FF"));
}

TEST(ReadFileBytes, ReadsTheWholeFile) {
    const Bytes bytes = ReadFileBytes(Fixture("alpha_2x2.png"));
    EXPECT_EQ(bytes.size(), fs::file_size(Fixture("alpha_2x2.png")));
    EXPECT_EQ(SniffFormat(bytes), ImageFormat::Png);
    // An empty file reads as an empty vector without error; the refusal comes later from sniffing,
    // as in ContentDecidesNotTheName.
    EXPECT_TRUE(ReadFileBytes(Fixture("empty.png")).empty());
}

TEST(ReadFileBytes, ErrorsNameTheFileAndTheReason) {
    const fs::path missing = Fixture("no_such_file.png");
    try {
        ReadFileBytes(missing);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The reason after "cannot read: " is the system's text for the failure.
        EXPECT_EQ(std::string(e.what()), missing.string() + ": cannot read: No such file or directory");
    }
    try {
        // Reading a directory fails with a reason that differs between systems, so only the prefix
        // is checked.
        ReadFileBytes(fs::path(VELDRIN_FIXTURE_DIR));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(std::string(VELDRIN_FIXTURE_DIR) + ": cannot read: ", 0), 0u);
    }
}

// ---------------------------------------------------------------- limits

TEST(ImageLimits, OversizedHeadersAreRefusedBeforeDecoding) {
    // Each claim is refused from the header alone: the pixel data cannot back it.
    EXPECT_EQ(DecodeError(PngClaiming(70000, 1), "big.png"), "big.png: 70000x1 px is larger than Veldrin accepts");
    // Both sides here are within the 65500 accepted below, so these two are refused for their
    // product, not for either side.
    EXPECT_EQ(DecodeError(PngClaiming(30000, 30000), "big.png"),
              "big.png: 30000x30000 px is larger than Veldrin accepts");
    EXPECT_EQ(DecodeError(PngClaiming(16385, 16384), "big.png"),
              "big.png: 16385x16384 px is larger than Veldrin accepts");
    // Zero on one side is its own refusal, not a size limit.
    EXPECT_EQ(DecodeError(PngClaiming(0, 32), "flat.png"), "flat.png: image is 0x32 px, it has no pixels");
    // A side a JPEG cannot hold is refused before decoding, not by the encoder after it.
    EXPECT_EQ(DecodeError(PngClaiming(65501, 1), "wide.png"), "wide.png: 65501x1 px is larger than Veldrin accepts");
    // Within the limits the claim passes the check and fails on the missing pixel data.
    const std::string withinLimits = DecodeError(PngClaiming(65500, 1), "wide.png");
    EXPECT_EQ(withinLimits.find("larger than"), std::string::npos) << withinLimits;
    EXPECT_NE(withinLimits, "");

    // In a SOF0 segment the marker FF C0 is followed by a 2-byte length and 1-byte precision, so
    // height and width sit at sof+5 and sof+7.
    Bytes jpeg = ReadFileBytes(Corpus("jpeg/hopper.jpg"));
    const Bytes sofMarker = Hex("FF C0");
    const auto sof = std::search(jpeg.begin(), jpeg.end(), sofMarker.begin(), sofMarker.end());
    ASSERT_NE(sof, jpeg.end());
    const Bytes sixtyThousand = Hex("EA60 EA60");  // height and width 60000; libjpeg stops at 65500
    std::copy(sixtyThousand.begin(), sixtyThousand.end(), sof + 5);
    EXPECT_EQ(DecodeError(jpeg, "big.jpg"), "big.jpg: 60000x60000 px is larger than Veldrin accepts");

    Bytes gif = ReadFileBytes(Corpus("gif/hopper.gif"));
    // A GIF's logical screen width and height are the two little-endian 16-bit values right after
    // the 6-byte signature.
    std::fill(gif.begin() + 6, gif.begin() + 10, 0xFF);  // logical screen 65535x65535
    EXPECT_EQ(DecodeError(gif, "big.gif"), "big.gif: 65535x65535 px is larger than Veldrin accepts");
    Bytes frame = ReadFileBytes(Fixture("clipped_frame.gif"));
    // 0x2C starts the image descriptor; after it come left and top, then the frame's width and
    // height at bytes 32 to 35.
    ASSERT_EQ(frame[27], 0x2C);  // image descriptor
    std::fill(frame.begin() + 32, frame.begin() + 36, 0xFF);  // frame 65535x65535 on the 4x2 screen
    EXPECT_EQ(DecodeError(frame, "frame.gif"), "frame.gif: frame of 65535x65535 px is larger than Veldrin accepts");
}

// ---------------------------------------------------------------- premultiply and alpha plane

// Every (colour, alpha) pair, then a few more pixels: whole blocks of sixteen
// pixels take the vector path, the odd pixels at the end the scalar one, and
// both must round to nearest. The plane must hold the alphas before the
// colour changed.
class PremultiplyEveryPair : public ::testing::TestWithParam<std::size_t> {
protected:
    // Colour is the low byte of i and alpha a mix of its high bits; green is 255 minus red so both
    // ends of the range appear, and blue is fixed at 7.
    static RgbaImage EveryPairThen(std::size_t pExtra) {
        RgbaImage image;
        for (std::size_t i = 0; i < 65536 + pExtra; ++i) {
            const auto colour = static_cast<std::uint8_t>(i);
            const auto alpha = static_cast<std::uint8_t>(i >> 8 ^ i * 7 >> 16);
            image.Pixels.insert(image.Pixels.end(), {colour, static_cast<std::uint8_t>(255 - colour), 7, alpha});
        }
        // One row holding every pixel, so the width is the pixel count.
        image.Width = static_cast<std::uint32_t>(image.Pixels.size() / 4);
        image.Height = 1;
        return image;
    }

    static void ExpectPremultiplied(const Bytes& pBefore, const Bytes& pAfter) {
        ASSERT_EQ(pAfter.size(), pBefore.size());
        for (std::size_t i = 0; i < pBefore.size(); ++i) {
            // i | 3 is the alpha byte of the pixel that holds byte i.
            const double alpha = pBefore[i | 3];
            // Example: colour 200 at alpha 128 gives 200 * 128 / 255 = 100.39, rounded to 100.
            const auto rounded = static_cast<std::uint8_t>(std::lround(pBefore[i] * alpha / 255));
            // The alpha byte itself must come out unchanged.
            const auto expected = (i & 3) == 3 ? pBefore[i] : rounded;
            ASSERT_EQ(pAfter[i], expected) << "pixel " << i / 4 << " colour " << int{pBefore[i]} << " alpha " << alpha;
        }
    }
};

TEST_P(PremultiplyEveryPair, RoundsToNearest) {
    RgbaImage image = EveryPairThen(GetParam());
    const Bytes before = image.Pixels;
    PremultiplyAlpha(image);
    ExpectPremultiplied(before, image.Pixels);
}

TEST_P(PremultiplyEveryPair, TakesThePlaneOfTheAlphasBefore) {
    RgbaImage image = EveryPairThen(GetParam());
    const Bytes before = image.Pixels;
    const Bytes plane = TakeAlphaAndPremultiply(image);
    ExpectPremultiplied(before, image.Pixels);
    ASSERT_EQ(plane.size(), before.size() / 4);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        ASSERT_EQ(plane[i], before[4 * i + 3]) << "pixel " << i;
    }
}

// 65536 is a multiple of 16, so extras of 0, 1 and 15 leave that many pixels for the scalar path,
// while 16, 17 and 31 add a whole vector block before the same leftovers.
INSTANTIATE_TEST_SUITE_P(ExtraPixels, PremultiplyEveryPair, ::testing::Values(0, 1, 15, 16, 17, 31));

TEST(PremultiplyAlpha, ImagesSmallerThanOneBlock) {
    // Counts 1 to 39 take in images below one block, exactly one and two blocks, and blocks with
    // leftovers.
    for (std::size_t count = 1; count < 40; ++count) {
        RgbaImage image{static_cast<std::uint32_t>(count), 1, {}};
        for (std::size_t i = 0; i < count; ++i) {
            // i * 37 wraps modulo 256 in the cast; pixel 0 always has alpha 0, which the last
            // check relies on.
            image.Pixels.insert(image.Pixels.end(), {200, 100, 50, static_cast<std::uint8_t>(i * 37)});
        }
        RgbaImage apart = image;
        const Bytes plane = AlphaPlane(apart);
        PremultiplyAlpha(apart);
        // Two separate steps are the reference for the combined call, both in plane and in pixels.
        EXPECT_EQ(TakeAlphaAndPremultiply(image), plane) << count << " pixels";
        EXPECT_EQ(image.Pixels, apart.Pixels) << count << " pixels";
        EXPECT_EQ(image.Pixels[0], 0) << "alpha 0 turns the colour black";
    }
}

TEST(PremultiplyAlpha, FixturePixels) {
    RgbaImage image = DecodeFile(Fixture("alpha_2x2.png"));
    EXPECT_EQ(AlphaPlane(image), Hex("00 40 80 FF"));
    PremultiplyAlpha(image);
    // Transparent turns black, (200,100,50) at 128 halves, opaque stays.
    EXPECT_EQ(image.Pixels, Hex("00000000 32190D40 64321980 C86432FF"));
    EXPECT_EQ(AlphaPlane(image), Hex("00 40 80 FF"));
}

TEST(TakeAlphaAndPremultiply, SameAsTheTwoStepsApart) {
    RgbaImage apart = DecodeFile(Corpus("pngsuite/basn6a08.png"));
    RgbaImage together = apart;
    const Bytes plane = AlphaPlane(apart);
    PremultiplyAlpha(apart);
    EXPECT_EQ(TakeAlphaAndPremultiply(together), plane);
    EXPECT_EQ(together.Pixels, apart.Pixels);
}

TEST(AlphaPlane, OneTransparentPixel) {
    const RgbaImage image = DecodeFile(Fixture("transparent_1x1.png"));
    EXPECT_EQ(AlphaPlane(image), Hex("00"));
}

// ---------------------------------------------------------------- JPEG encoding

struct DecodedJpeg {
    int Width = 0;
    int Height = 0;
    int Subsampling = -1;
    Bytes Rgba;
};

DecodedJpeg DecodeWithTurboJpeg(const Bytes& pJpeg) {
    DecodedJpeg out;
    tjhandle handle = tjInitDecompress();
    int colourSpace = 0;
    const auto size = static_cast<unsigned long>(pJpeg.size());
    // The header is read first to size the buffer; only on success is anything decoded, so a bad
    // JPEG leaves Rgba empty.
    if (tjDecompressHeader3(handle, pJpeg.data(), size, &out.Width, &out.Height, &out.Subsampling, &colourSpace) == 0) {
        out.Rgba.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height) * 4);
        // A pitch of 0 tells TurboJPEG the rows are packed at width * 4 bytes.
        EXPECT_EQ(tjDecompress2(handle, pJpeg.data(), size, out.Rgba.data(), out.Width, 0, out.Height, TJPF_RGBA, 0), 0)
            << tjGetErrorStr2(handle);
    }
    tjDestroy(handle);
    return out;
}

// The first start-of-frame marker: C0 is baseline, C2 progressive.
int FrameMarker(const Bytes& pJpeg) {
    // Walks the marker segments from just after SOI; the loop stops at the first byte that is not
    // 0xFF.
    for (std::size_t at = 2; at + 4 <= pJpeg.size() && pJpeg[at] == 0xFF;) {
        const int marker = pJpeg[at + 1];
        // C4, C8 and CC share the C0 to CF range but are not frame markers.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return marker;
        }
        // A segment length counts its own two bytes, so the next marker is 2 + length bytes on.
        at += 2 + (std::size_t{pJpeg[at + 2]} << 8 | pJpeg[at + 3]);
    }
    return -1;
}

TEST(EncodeJpeg, BaselineFourTwoZeroThatDecodesBack) {
    const RgbaImage source = DecodeFile(Corpus("jpeg/hopper.jpg"));
    const Bytes jpeg = EncodeJpeg(source, 80, "hopper.jpg");
    ASSERT_GE(jpeg.size(), 4u);
    // SOI at the start and EOI at the end show a complete stream.
    EXPECT_EQ(Bytes(jpeg.begin(), jpeg.begin() + 2), Hex("FF D8"));
    EXPECT_EQ(Bytes(jpeg.end() - 2, jpeg.end()), Hex("FF D9"));
    EXPECT_EQ(FrameMarker(jpeg), 0xC0);
    const DecodedJpeg back = DecodeWithTurboJpeg(jpeg);
    EXPECT_EQ(back.Width, 128);
    EXPECT_EQ(back.Height, 128);
    // TJSAMP_420 is TurboJPEG's value for 4:2:0 chroma subsampling.
    EXPECT_EQ(back.Subsampling, TJSAMP_420);
    ASSERT_EQ(back.Rgba.size(), source.Pixels.size());
    // An average error below 4 per byte allows JPEG loss but would catch swapped channels or a
    // shifted image.
    EXPECT_LT(MeanAbsDifference(back.Rgba, source.Pixels), 4.0);
}

TEST(EncodeJpeg, QualityIsClampedToOneToHundred) {
    const RgbaImage source = DecodeFile(Corpus("jpeg/hopper.jpg"));
    const Bytes lowest = EncodeJpeg(source, 1, "q.jpg");
    const Bytes highest = EncodeJpeg(source, 100, "q.jpg");
    // Out-of-range qualities give byte-identical output to the nearest bound, so they are clamped,
    // not refused.
    EXPECT_EQ(EncodeJpeg(source, 0, "q.jpg"), lowest);
    EXPECT_EQ(EncodeJpeg(source, -5, "q.jpg"), lowest);
    EXPECT_EQ(EncodeJpeg(source, 150, "q.jpg"), highest);
    EXPECT_LT(lowest.size(), highest.size());
    EXPECT_EQ(FrameMarker(lowest), 0xC0);  // baseline even where the tables are coarsest
}

TEST(EncodeJpeg, UsesColourOnlyAndOddSizes) {
    RgbaImage image{3, 5, {}};
    // Odd sizes, 3x5, are not whole blocks of the 4:2:0 layout; red steps by 17 to give each pixel
    // its own value.
    for (std::uint8_t i = 0; i < 15; ++i) {
        image.Pixels.insert(image.Pixels.end(), {static_cast<std::uint8_t>(i * 17), 90, 200, 255});
    }
    const Bytes opaque = EncodeJpeg(image, 90, "odd.png");
    for (std::size_t i = 3; i < image.Pixels.size(); i += 4) {
        // Every alpha is changed to a different value; the JPEG bytes must stay identical.
        image.Pixels[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(EncodeJpeg(image, 90, "odd.png"), opaque) << "alpha must not reach the JPEG";
    const DecodedJpeg back = DecodeWithTurboJpeg(opaque);
    EXPECT_EQ(back.Width, 3);
    EXPECT_EQ(back.Height, 5);
}

TEST(EncodeJpeg, EmptyOrInconsistentImageIsAnError) {
    EXPECT_THROW(EncodeJpeg(RgbaImage{}, 80, "none.png"), Error);
    // A 2x2 image needs 16 bytes, so 4 is inconsistent.
    EXPECT_THROW(EncodeJpeg(RgbaImage{2, 2, Bytes(4)}, 80, "short.png"), Error);
}

// ---------------------------------------------------------------- threads

TEST(ImagingThreads, DecodeAndEncodeConcurrently) {
    // One file of each kind, including an interlaced 16-bit PNG, a CMYK JPEG and a GIF, so several
    // decoders run at once.
    const std::vector<fs::path> files = {Corpus("pngsuite/basi6a16.png"), Corpus("jpeg/pil_sample_cmyk.jpg"),
                                         Corpus("jpeg/app13-multiple.jpg"), Corpus("gif/first_frame_transparency.gif")};
    std::vector<Bytes> expected;
    for (const fs::path& file : files) {
        // Reference outputs made on one thread before any others start.
        expected.push_back(EncodeJpeg(DecodeFile(file), 75, file.string()));
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // t is captured by value and everything else by reference; each thread writes only its own
        // mismatches[t], so there are no shared writes.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // Rotating by t makes different threads work on different files in the same round.
                const std::size_t which = (t + static_cast<std::size_t>(round)) % files.size();
                const RgbaImage image = DecodeFile(files[which]);
                mismatches[t] += EncodeJpeg(image, 75, files[which].string()) != expected[which];
                // A bare six-byte GIF header must be refused on every thread; an empty message,
                // meaning accepted, counts as a mismatch.
                mismatches[t] += DecodeError(Bytes{'G', 'I', 'F', '8', '9', 'a'}, "x.gif").empty();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace veldrin
