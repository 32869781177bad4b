// Embedded ICC profiles: images are made here with a profile Little CMS builds
// itself (wide-gamut primaries, so that a conversion that did not happen shows
// by tens of levels), decoded through Veldrin and compared with Little CMS's
// own conversion of the same pixels.

#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "imaging_helpers.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

struct ProfileCloser {
    void operator()(void* pProfile) const { cmsCloseProfile(pProfile); }
};
using Profile = std::unique_ptr<std::remove_pointer_t<cmsHPROFILE>, ProfileCloser>;

struct CurveFreer {
    void operator()(cmsToneCurve* pCurve) const { cmsFreeToneCurve(pCurve); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFreer>;

Bytes Saved(const Profile& pProfile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(pProfile.get(), nullptr, &size);
    Bytes bytes(size);
    EXPECT_TRUE(cmsSaveProfileToMem(pProfile.get(), bytes.data(), &size));
    return bytes;
}

Profile RgbProfile(const cmsCIExyYTRIPLE& pPrimaries, cmsToneCurve* pCurve) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curves[3] = {pCurve, pCurve, pCurve};
    return Profile(cmsCreateRGBProfile(&white, &pPrimaries, curves));
}

// Display P3: DCI-P3 primaries, D65, the sRGB tone curve.
Profile DisplayP3() {
    const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    const Curve curve(cmsBuildParametricToneCurve(nullptr, 4, srgbCurve));
    return RgbProfile({{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, curve.get());
}

// Adobe RGB (1998)'s primaries and its 2.2 gamma.
Profile AdobeRgbLike() {
    const Curve curve(cmsBuildGamma(nullptr, 2.19921875));
    return RgbProfile({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, curve.get());
}

Profile GreyGamma18() {
    const Curve curve(cmsBuildGamma(nullptr, 1.8));
    return Profile(cmsCreateGrayProfile(cmsD50_xyY(), curve.get()));
}

// What Little CMS makes of pPixels (pFormat, four bytes a pixel) through
// pProfile: RGBA, alpha taken from the input's fourth byte.
Bytes LcmsToSrgb(const Bytes& pProfile, const Bytes& pPixels, cmsUInt32Number pFormat) {
    const Profile source(cmsOpenProfileFromMem(pProfile.data(), static_cast<cmsUInt32Number>(pProfile.size())));
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform = cmsCreateTransform(source.get(), pFormat, srgb.get(), TYPE_RGBA_8, INTENT_PERCEPTUAL, 0);
    EXPECT_NE(transform, nullptr);
    Bytes out(pPixels.size());
    cmsDoTransform(transform, pPixels.data(), out.data(), static_cast<cmsUInt32Number>(pPixels.size() / 4));
    cmsDeleteTransform(transform);
    for (std::size_t i = 3; i < out.size(); i += 4) {
        out[i] = pPixels[i];
    }
    return out;
}

constexpr cmsUInt32Number kGreyInRgba = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);

// 64 x 48 RGBA: every channel sweeps its range, saturated colours included,
// and alpha varies, so that a conversion touching it shows.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

Bytes ColourSweep() {
    Bytes pixels;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            pixels.push_back(static_cast<std::uint8_t>(x * 4));
            pixels.push_back(static_cast<std::uint8_t>(y * 5));
            pixels.push_back(static_cast<std::uint8_t>(255 - (x + y) * 2));
            pixels.push_back(static_cast<std::uint8_t>(255 - y));
        }
    }
    return pixels;
}

// Smooth, so that JPEG's error stays small beside a profile's effect.
Bytes SmoothOpaqueSweep() {
    Bytes pixels = ColourSweep();
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    return pixels;
}

Bytes GreySweep() {  // as the decoders give grey: R = G = B, opaque
    Bytes pixels;
    for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) {
        const auto level = static_cast<std::uint8_t>(i * 255 / (kWidth * kHeight - 1));
        pixels.insert(pixels.end(), {level, level, level, 255});
    }
    return pixels;
}

// ---------------------------------------------------------------- files

void AppendToVector(png_structp pPng, png_bytep pData, std::size_t pLength) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(pPng));
    out->insert(out->end(), pData, pData + pLength);
}

// An 8-bit PNG of pPixels (RGBA, or grey from each pixel's first byte).
Bytes WritePng(const Bytes& pPixels, bool pGrey) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        ADD_FAILURE() << "libpng could not write the test image";
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, AppendToVector, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, pGrey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    Bytes row;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        row.clear();
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint8_t* pixel = pPixels.data() + (y * kWidth + x) * 4;
            row.insert(row.end(), pixel, pixel + (pGrey ? 1 : 4));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

void AppendBigEndian32(Bytes& pOut, std::uint32_t pValue) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        pOut.push_back(static_cast<std::uint8_t>(pValue >> shift));
    }
}

// pPng with a chunk inserted right after IHDR (8 + 25 bytes in), where every
// colour chunk may stand; chunks inserted later come first.
Bytes WithChunk(const Bytes& pPng, const char* pType, const Bytes& pData) {
    Bytes chunk;
    AppendBigEndian32(chunk, static_cast<std::uint32_t>(pData.size()));
    chunk.insert(chunk.end(), pType, pType + 4);
    chunk.insert(chunk.end(), pData.begin(), pData.end());
    const auto crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    AppendBigEndian32(chunk, static_cast<std::uint32_t>(crc));
    Bytes out(pPng.begin(), pPng.begin() + 33);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), pPng.begin() + 33, pPng.end());
    return out;
}

Bytes WithIccp(const Bytes& pPng, const Bytes& pProfile) {
    Bytes data = {'t', 'e', 's', 't', 0, 0};  // name, compression method 0
    uLongf size = compressBound(static_cast<uLong>(pProfile.size()));
    Bytes deflated(size);
    EXPECT_EQ(compress(deflated.data(), &size, pProfile.data(), static_cast<uLong>(pProfile.size())), Z_OK);
    data.insert(data.end(), deflated.begin(), deflated.begin() + static_cast<std::ptrdiff_t>(size));
    return WithChunk(pPng, "iCCP", data);
}

Bytes WithGama(const Bytes& pPng, std::uint32_t pGamma) {
    Bytes data;
    AppendBigEndian32(data, pGamma);
    return WithChunk(pPng, "gAMA", data);
}

Bytes WithSrgb(const Bytes& pPng) { return WithChunk(pPng, "sRGB", {0}); }

// A JPEG of pPixels (RGBA) at quality 95, 4:4:4, or greyscale.
Bytes WriteJpeg(const Bytes& pPixels, bool pGrey) {
    tjhandle handle = tjInitCompress();
    unsigned char* output = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(handle, pPixels.data(), kWidth, 0, kHeight, TJPF_RGBA, &output, &size,
                          pGrey ? TJSAMP_GRAY : TJSAMP_444, 95, 0),
              0)
        << tjGetErrorStr2(handle);
    Bytes file(output, output + size);
    tjFree(output);
    tjDestroy(handle);
    return file;
}

// One APP2 segment holding part pSequence of pCount.
Bytes IccSegment(const Bytes& pPart, unsigned pSequence, unsigned pCount) {
    static constexpr char kSignature[] = "ICC_PROFILE";  // with its NUL
    const std::size_t length = 2 + sizeof kSignature + 2 + pPart.size();
    // Sized once and filled in place (growing it piece by piece trips a GCC 12
    // -Wstringop-overflow false positive at -O2).
    Bytes segment(2 + length);
    segment[0] = 0xFF;
    segment[1] = 0xE2;
    segment[2] = static_cast<std::uint8_t>(length >> 8);
    segment[3] = static_cast<std::uint8_t>(length);
    std::copy(kSignature, kSignature + sizeof kSignature, segment.begin() + 4);
    segment[4 + sizeof kSignature] = static_cast<std::uint8_t>(pSequence);
    segment[5 + sizeof kSignature] = static_cast<std::uint8_t>(pCount);
    std::copy(pPart.begin(), pPart.end(), segment.begin() + 6 + sizeof kSignature);
    return segment;
}

Bytes AfterSoi(const Bytes& pJpeg, const Bytes& pSegments) {
    Bytes out(pJpeg.begin(), pJpeg.begin() + 2);
    out.insert(out.end(), pSegments.begin(), pSegments.end());
    out.insert(out.end(), pJpeg.begin() + 2, pJpeg.end());
    return out;
}

// pProfile cut into pParts pieces, a segment for each number in pNumbers
// (piece n - 1; the whole profile for a number beyond the pieces), each
// saying there are pCount, all right after SOI.
Bytes WithIccSegments(const Bytes& pJpeg, const Bytes& pProfile, const std::vector<unsigned>& pNumbers, unsigned pParts,
                      unsigned pCount) {
    const std::size_t pieceSize = (pProfile.size() + pParts - 1) / pParts;
    Bytes segments;
    for (const unsigned number : pNumbers) {
        Bytes piece = pProfile;
        if (number >= 1 && number <= pParts) {
            const std::size_t from = std::min(pProfile.size(), (number - 1) * pieceSize);
            piece.assign(pProfile.begin() + static_cast<std::ptrdiff_t>(from),
                         pProfile.begin() + static_cast<std::ptrdiff_t>(std::min(pProfile.size(), from + pieceSize)));
        }
        const Bytes segment = IccSegment(piece, number, pCount);
        segments.insert(segments.end(), segment.begin(), segment.end());
    }
    return AfterSoi(pJpeg, segments);
}

Bytes WithIccSegments(const Bytes& pJpeg, const Bytes& pProfile, const std::vector<unsigned>& pNumbers,
                      unsigned pParts) {
    return WithIccSegments(pJpeg, pProfile, pNumbers, pParts, pParts);
}

// The header and tag table intact (libpng checks those), every tag's data garbage.
Bytes TagsSpoilt(Bytes pProfile) {
    const std::size_t tags = std::size_t{pProfile[128]} << 24 | std::size_t{pProfile[129]} << 16 |
                             std::size_t{pProfile[130]} << 8 | pProfile[131];
    std::fill(pProfile.begin() + static_cast<std::ptrdiff_t>(128 + 4 + 12 * tags), pProfile.end(), 0xA5);
    return pProfile;
}

Bytes Decoded(const Bytes& pFile) { return DecodeImage(pFile, "profiled image").Pixels; }

std::size_t MaxDifference(const Bytes& pA, const Bytes& pB) {
    std::size_t most = 0;
    for (std::size_t i = 0; i < pA.size(); ++i) {
        most = std::max<std::size_t>(most, static_cast<std::size_t>(std::abs(pA[i] - pB[i])));
    }
    return most;
}

// ---------------------------------------------------------------- PNG

TEST(PngProfile, WideGamutColourBecomesWhatLittleCmsMakesOfItAlphaUntouched) {
    const Bytes source = ColourSweep();
    for (const Bytes& profile : {Saved(DisplayP3()), Saved(AdobeRgbLike())}) {
        const Bytes expected = LcmsToSrgb(profile, source, TYPE_RGBA_8);
        ASSERT_GT(MaxDifference(expected, source), 20u) << "the profile must matter for the test to mean anything";
        EXPECT_EQ(Decoded(WithIccp(WritePng(source, false), profile)), expected);
    }
}

TEST(PngProfile, GammaBesideAProfileOrSrgbChunkIsNotApplied) {
    const Bytes source = ColourSweep();
    const Bytes png = WritePng(source, false);
    const Bytes p3 = Saved(DisplayP3());
    // gAMA 1.0: applied, it would lift every mid-tone by tens of levels.
    ASSERT_GT(MaxDifference(Decoded(WithGama(png, 100000)), source), 40u);
    EXPECT_EQ(Decoded(WithGama(WithIccp(png, p3), 100000)), LcmsToSrgb(p3, source, TYPE_RGBA_8)) << "gAMA first";
    EXPECT_EQ(Decoded(WithIccp(WithGama(png, 100000), p3)), LcmsToSrgb(p3, source, TYPE_RGBA_8)) << "iCCP first";
    EXPECT_EQ(Decoded(WithGama(WithSrgb(png), 100000)), source) << "gAMA first";
    EXPECT_EQ(Decoded(WithSrgb(WithGama(png, 100000))), source) << "sRGB first";
}

TEST(PngProfile, SrgbTaggedAndUntaggedImagesAreUnchanged) {
    const Bytes source = ColourSweep();
    const Bytes png = WritePng(source, false);
    const Profile srgb(cmsCreate_sRGBProfile());
    EXPECT_EQ(Decoded(png), source);
    EXPECT_EQ(Decoded(WithSrgb(png)), source);
    EXPECT_EQ(Decoded(WithIccp(png, Saved(srgb))), source);
    EXPECT_EQ(Decoded(WithGama(WithIccp(png, Saved(srgb)), 100000)), source);
}

// sRGB's primaries with a plain 2.2 gamma are not sRGB: dark tones differ by
// several levels, and the image is converted.
TEST(PngProfile, SrgbLookalikeWithAPlainGammaIsConverted) {
    const Bytes source = ColourSweep();
    const Curve gamma(cmsBuildGamma(nullptr, 2.2));
    const Bytes profile = Saved(RgbProfile({{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, gamma.get()));
    const Bytes expected = LcmsToSrgb(profile, source, TYPE_RGBA_8);
    ASSERT_GT(MaxDifference(expected, source), 1u);
    EXPECT_EQ(Decoded(WithIccp(WritePng(source, false), profile)), expected);
}

TEST(PngProfile, GreyProfileConvertsAGreyImage) {
    const Bytes source = GreySweep();
    const Bytes profile = Saved(GreyGamma18());
    const Bytes expected = LcmsToSrgb(profile, source, kGreyInRgba);
    ASSERT_GT(MaxDifference(expected, source), 10u);
    EXPECT_EQ(Decoded(WithIccp(WritePng(source, true), profile)), expected);
}

// A profile that does not fit the image, or that Little CMS cannot read,
// leaves the pixels as decoded (libpng drops some itself, with a warning).
TEST(PngProfile, UnusableProfilesLeaveThePixelsAsDecoded) {
    const Bytes rgb = ColourSweep();
    const Bytes grey = GreySweep();
    const Bytes p3 = Saved(DisplayP3());
    const Bytes tagsSpoilt = TagsSpoilt(p3);
    Bytes headerOnly(p3.begin(), p3.begin() + 128);
    const Bytes garbage(600, 0x5A);
    Bytes huge = p3;  // past libpng's 1 MiB limit for a chunk's data
    huge.resize(std::size_t{2} << 20);
    huge[1] = 0x20;
    EXPECT_EQ(Decoded(WithIccp(WritePng(rgb, false), Saved(GreyGamma18()))), rgb) << "grey profile, colour image";
    EXPECT_EQ(Decoded(WithIccp(WritePng(grey, true), p3)), grey) << "colour profile, grey image";
    for (const Bytes& profile : {tagsSpoilt, headerOnly, Bytes(p3.begin(), p3.begin() + 300), garbage, huge, Bytes{}}) {
        EXPECT_EQ(Decoded(WithIccp(WritePng(rgb, false), profile)), rgb) << profile.size() << " bytes";
    }
}

// pPng without its chunks of type pType.
Bytes WithoutChunks(const Bytes& pPng, const std::string& pType) {
    Bytes out(pPng.begin(), pPng.begin() + 8);
    for (std::size_t at = 8; at + 12 <= pPng.size();) {
        const std::size_t length = std::size_t{pPng[at]} << 24 | std::size_t{pPng[at + 1]} << 16 |
                                   std::size_t{pPng[at + 2]} << 8 | pPng[at + 3];
        const auto chunk = pPng.begin() + static_cast<std::ptrdiff_t>(at);
        if (!std::equal(pType.begin(), pType.end(), chunk + 4)) {
            out.insert(out.end(), chunk, chunk + static_cast<std::ptrdiff_t>(12 + length));
        }
        at += 12 + length;
    }
    return out;
}

// The fixtures' profile is written byte by byte, as other programs write
// theirs, not by Little CMS; libpng and Little CMS must both take it.
TEST(PngProfile, HandWrittenProfileBesideGammaIsFollowed) {
    const Bytes profile = ReadFileBytes(Fixture("adobe_rgb_like.icc"));
    const Bytes file = ReadFileBytes(Fixture("profile_and_gama.png"));
    const Bytes untagged = Decoded(WithoutChunks(WithoutChunks(file, "iCCP"), "gAMA"));
    const Bytes expected = LcmsToSrgb(profile, untagged, TYPE_RGBA_8);
    ASSERT_GT(MaxDifference(expected, untagged), 20u);
    EXPECT_EQ(Decoded(file), expected);
}

// ---------------------------------------------------------------- JPEG

TEST(JpegProfile, HandWrittenProfileInTwoPartsIsFollowedAndAPartMissingIgnored) {
    const Bytes profile = ReadFileBytes(Fixture("adobe_rgb_like.icc"));
    const Bytes untagged = DecodeFile(Corpus("jpeg/hopper.jpg")).Pixels;
    const Bytes expected = LcmsToSrgb(profile, untagged, TYPE_RGBA_8);
    ASSERT_GT(MaxDifference(expected, untagged), 20u);
    EXPECT_EQ(DecodeFile(Fixture("profile_in_two_parts.jpg")).Pixels, expected);
    EXPECT_EQ(DecodeFile(Fixture("profile_part_missing.jpg")).Pixels, untagged);
}

TEST(JpegProfile, WideGamutColourBecomesWhatLittleCmsMakesOfIt) {
    const Bytes source = SmoothOpaqueSweep();
    const Bytes jpeg = WriteJpeg(source, false);
    const Bytes untagged = Decoded(jpeg);
    for (const Bytes& profile : {Saved(DisplayP3()), Saved(AdobeRgbLike())}) {
        const Bytes tagged = Decoded(WithIccSegments(jpeg, profile, {1}, 1));
        // Exactly Little CMS's conversion of what the file decodes to, and
        // within JPEG's error of its conversion of the source pixels.
        EXPECT_EQ(tagged, LcmsToSrgb(profile, untagged, TYPE_RGBA_8));
        const Bytes expected = LcmsToSrgb(profile, source, TYPE_RGBA_8);
        ASSERT_GT(MaxDifference(expected, source), 20u);
        // On average no more than JPEG's own error; in dark saturated colours
        // the steep foot of the sRGB curve magnifies it (by up to 19 here).
        EXPECT_LT(MeanAbsDifference(tagged, expected), 2 * MeanAbsDifference(untagged, source));
        EXPECT_LE(MaxDifference(tagged, expected), 24u);
    }
}

TEST(JpegProfile, PartsAreJoinedBySequenceNumberInWhateverOrder) {
    const Bytes jpeg = WriteJpeg(SmoothOpaqueSweep(), false);
    const Bytes p3 = Saved(DisplayP3());
    const Bytes expected = LcmsToSrgb(p3, Decoded(jpeg), TYPE_RGBA_8);
    EXPECT_EQ(Decoded(WithIccSegments(jpeg, p3, {1, 2, 3}, 3)), expected);
    EXPECT_EQ(Decoded(WithIccSegments(jpeg, p3, {3, 1, 2}, 3)), expected);
    // Other segments between the parts, and after them the file's own.
    const Bytes exif = {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0};
    Bytes split = WithIccSegments(jpeg, p3, {2}, 2);
    split = AfterSoi(split, exif);
    split = AfterSoi(WithIccSegments(split, p3, {1}, 2), {});
    EXPECT_EQ(Decoded(split), expected);
    // A fill byte before the marker, and stray bytes (libjpeg warns and skips them).
    EXPECT_EQ(Decoded(AfterSoi(WithIccSegments(jpeg, p3, {1}, 1), {0xFF, 0xFF})), expected);
    EXPECT_EQ(Decoded(AfterSoi(AfterSoi(WithIccSegments(jpeg, p3, {1}, 1), {0x00, 0x17}), exif)), expected);
}

TEST(JpegProfile, GreyProfileConvertsAGreyscaleJpeg) {
    const Bytes jpeg = WriteJpeg(GreySweep(), true);
    const Bytes profile = Saved(GreyGamma18());
    const Bytes untagged = Decoded(jpeg);
    const Bytes expected = LcmsToSrgb(profile, untagged, kGreyInRgba);
    ASSERT_GT(MaxDifference(expected, untagged), 10u);
    EXPECT_EQ(Decoded(WithIccSegments(jpeg, profile, {1}, 1)), expected);
}

TEST(JpegProfile, SrgbTaggedImagesAreUnchanged) {
    const Bytes jpeg = WriteJpeg(SmoothOpaqueSweep(), false);
    const Profile srgb(cmsCreate_sRGBProfile());
    EXPECT_EQ(Decoded(WithIccSegments(jpeg, Saved(srgb), {1}, 1)), Decoded(jpeg));
    // A file with the common 3144-byte sRGB profile of 1998, whose tables
    // differ from Little CMS's by up to 0.44 of a level.
    const Bytes file = ReadFileBytes(Corpus("jpeg/pil_sample_rgb.jpg"));
    const Bytes marker = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E'};
    const auto at = std::search(file.begin(), file.end(), marker.begin(), marker.end()) - 4;
    ASSERT_EQ(at[1], 0xE2);
    Bytes stripped(file.begin(), at);
    stripped.insert(stripped.end(), at + 2 + (at[2] << 8 | at[3]), file.end());
    EXPECT_EQ(Decoded(file), Decoded(stripped));
}

// Profiles that name themselves falsely: a file is kept as it is (its profile
// dropped) only when decoding it would not have moved its colours either.
Profile Described(Profile pProfile, const char* pDescription) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", pDescription);
    cmsWriteTag(pProfile.get(), cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    return pProfile;
}

TEST(JpegProfile, KeptAsItIsOnlyWhenItsProfileMovesNoColour) {
    const Bytes jpeg = WriteJpeg(SmoothOpaqueSweep(), false);
    const Bytes grey = WriteJpeg(GreySweep(), true);
    const struct {
        const char* Name;
        Bytes File;
        bool Kept;
    } cases[] = {
        {"sRGB named otherwise",
         WithIccSegments(jpeg, Saved(Described(Profile(cmsCreate_sRGBProfile()), "Camera")), {1}, 1), true},
        {"Display P3 named sRGB", WithIccSegments(jpeg, Saved(Described(DisplayP3(), "sRGB IEC61966-2.1")), {1}, 1),
         false},
        {"Adobe RGB in two parts", WithIccSegments(jpeg, Saved(AdobeRgbLike()), {2, 1}, 2), false},
        {"grey with gamma 1.8", WithIccSegments(grey, Saved(GreyGamma18()), {1}, 1), false},
        {"unreadable, ignored when decoding too", WithIccSegments(jpeg, Bytes(2000, 0x5A), {1}, 1), true},
        {"colour profile on a grey file", WithIccSegments(grey, Saved(DisplayP3()), {1}, 1), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        std::string whyNot;
        const std::optional<Bytes> kept = KeepableJpeg(test.File, whyNot);
        EXPECT_EQ(kept.has_value(), test.Kept) << whyNot;
        if (kept) {
            EXPECT_EQ(Decoded(*kept), Decoded(test.File)) << "the kept file shows as the decoded one";
        } else {
            EXPECT_EQ(whyNot, "its colour profile is not sRGB");
        }
    }
}

// A CMYK printer profile of the plainest kind: red = (1 - cyan)(1 - black)
// and so on, taken as sRGB, in a 9-point table to Lab.
int NaiveCmykToLab(const cmsUInt16Number pIn[], cmsUInt16Number pOut[], void* pSrgbToLab) {
    cmsUInt16Number rgb[3];
    for (int i = 0; i < 3; ++i) {
        rgb[i] = static_cast<cmsUInt16Number>((65535u - pIn[i]) * (65535u - pIn[3]) / 65535u);
    }
    cmsDoTransform(static_cast<cmsHTRANSFORM>(pSrgbToLab), rgb, pOut, 1);
    return 1;
}

Profile NaiveCmyk() {
    Profile profile(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(profile.get(), 4.3);
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    const Profile srgb(cmsCreate_sRGBProfile());
    const Profile lab(cmsCreateLab4Profile(nullptr));
    cmsHTRANSFORM srgbToLab =
        cmsCreateTransform(srgb.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(grid, NaiveCmykToLab, srgbToLab, 0);
    // The tag's layout wants curves on both sides of the table: identities.
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(table, cmsAT_END, grid);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile.get(), cmsSigAToB0Tag, table);
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(table);
    cmsDeleteTransform(srgbToLab);
    return profile;
}

TEST(JpegProfile, CmykProfileConvertsACmykJpeg) {
    Bytes cmyk;  // as stored: Adobe's inverted CMYK, 255 = no ink
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            cmyk.insert(cmyk.end(), {static_cast<std::uint8_t>(255 - x * 4), static_cast<std::uint8_t>(255 - y * 5),
                                     static_cast<std::uint8_t>(255 - (x + y) * 2), static_cast<std::uint8_t>(255 - x)});
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* output = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(handle, cmyk.data(), kWidth, 0, kHeight, TJPF_CMYK, &output, &size, TJSAMP_444, 95, 0), 0);
    const Bytes jpeg(output, output + size);
    tjFree(output);
    tjDestroy(handle);
    // What the file holds, decoded by TurboJPEG itself, through Little CMS.
    Bytes stored(cmyk.size());
    handle = tjInitDecompress();
    ASSERT_EQ(tjDecompress2(handle, jpeg.data(), size, stored.data(), kWidth, 0, kHeight, TJPF_CMYK, 0), 0);
    tjDestroy(handle);
    const Bytes profile = Saved(NaiveCmyk());
    Bytes expected = LcmsToSrgb(profile, stored, TYPE_CMYK_8_REV);
    for (std::size_t i = 3; i < expected.size(); i += 4) {
        expected[i] = 255;
    }
    EXPECT_EQ(Decoded(WithIccSegments(jpeg, profile, {1}, 1)), expected);
    // The profile says what Veldrin assumes of untagged CMYK: read the wrong
    // way round, the two would be about 200 apart.
    EXPECT_LT(MeanAbsDifference(expected, Decoded(jpeg)), 3.0);
}

struct BrokenSegmentsCase {
    const char* Name;
    std::vector<unsigned> Numbers;
    unsigned Parts;  // the profile cut into
    unsigned Count;  // what each segment says
};

class JpegBrokenProfile : public ::testing::TestWithParam<BrokenSegmentsCase> {};

// Parts that do not make one whole profile make none: the image is decoded
// as if untagged, as viewers show it.
TEST_P(JpegBrokenProfile, IsIgnored) {
    const Bytes jpeg = WriteJpeg(SmoothOpaqueSweep(), false);
    EXPECT_EQ(
        Decoded(WithIccSegments(jpeg, Saved(DisplayP3()), GetParam().Numbers, GetParam().Parts, GetParam().Count)),
        Decoded(jpeg));
}

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegBrokenProfile,
                         ::testing::Values(BrokenSegmentsCase{"PartMissing", {1, 3}, 3, 3},
                                           BrokenSegmentsCase{"PartRepeated", {1, 2, 2}, 2, 2},
                                           BrokenSegmentsCase{"OnlyTheFirstOfTwo", {1}, 2, 2},
                                           BrokenSegmentsCase{"NumberedZero", {0}, 1, 1},
                                           BrokenSegmentsCase{"NumberedBeyondCount", {1, 2}, 2, 1},
                                           BrokenSegmentsCase{"CountZero", {1}, 1, 0}),
                         [](const auto& pInfo) { return std::string(pInfo.param.Name); });

TEST(JpegProfile, UnusableProfilesLeaveThePixelsAsDecoded) {
    const Bytes jpeg = WriteJpeg(SmoothOpaqueSweep(), false);
    const Bytes untagged = Decoded(jpeg);
    const Bytes p3 = Saved(DisplayP3());
    const Bytes tagsSpoilt = TagsSpoilt(p3);
    for (const Bytes& profile : {Saved(GreyGamma18()), tagsSpoilt, Bytes(p3.begin(), p3.begin() + 300),
                                 Bytes(p3.begin(), p3.begin() + 128), Bytes(2000, 0x5A), Bytes{}}) {
        EXPECT_EQ(Decoded(WithIccSegments(jpeg, profile, {1}, 1)), untagged) << profile.size() << " bytes";
    }
    // A colour profile on a greyscale file.
    const Bytes grey = WriteJpeg(GreySweep(), true);
    EXPECT_EQ(Decoded(WithIccSegments(grey, p3, {1}, 1)), Decoded(grey));
}

// A file cut short inside its profile is the file's fault: TurboJPEG's error
// names the file, and the profile reader stops at the end of the data.
TEST(JpegProfile, FileCutInsideItsProfileIsRefusedNamingTheFile) {
    const Bytes jpeg = WithIccSegments(WriteJpeg(SmoothOpaqueSweep(), false), Saved(DisplayP3()), {1}, 1);
    for (std::size_t size = 2; size < 600; size += 7) {
        EXPECT_TRUE(Refused(Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(size)), "cut.jpg", ""))
            << size << " bytes";
    }
}

}  // namespace
}  // namespace veldrin
