// Embedded ICC profiles to sRGB through Little CMS. Players show a movie's
// colour as sRGB, so an image that says how its numbers are meant is
// converted once, here; an untagged image is taken as sRGB already. A profile
// that cannot be used (unreadable, of another colour space than the pixels, a
// device link) is ignored the way viewers ignore it: the pixels stay as decoded.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "base/jpeg_segments.h"
#include "base/stop.h"
#include "imaging/c_handles.h"
#include "imaging/decoders.h"

namespace veldrin {

namespace {

// Grey in the first byte of an RGBA pixel, the other three bytes skipped:
// the decoders expand grey to R = G = B, and a grey profile reads one of them.
constexpr cmsUInt32Number kGreyInRgba = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);

// Viewers render embedded profiles perceptually; for the matrix profiles
// of nearly every image file it is the same as relative colorimetric.
constexpr cmsUInt32Number kIntent = INTENT_PERCEPTUAL;

// Pixels converted between two looks for a stop.
constexpr std::size_t kBandPixels = std::size_t{1} << 20;

LcmsProfile OpenProfile(std::span<const std::uint8_t> pProfile) {
    LcmsProfile profile(cmsOpenProfileFromMem(pProfile.data(), static_cast<cmsUInt32Number>(pProfile.size())));
    if (!profile) {
        return profile;
    }
    // A device link or abstract profile describes no image's colour. The
    // signatures are the file's own four bytes, often no value the enum
    // names, so they are compared as numbers.
    switch (static_cast<std::uint32_t>(cmsGetDeviceClass(profile.get()))) {
    case cmsSigInputClass:
    case cmsSigDisplayClass:
    case cmsSigOutputClass:
    case cmsSigColorSpaceClass:
        return profile;
    default:
        return nullptr;
    }
}

LcmsTransform MakeTransform(cmsHPROFILE pSource, cmsUInt32Number pSourceFormat, cmsUInt32Number pTargetFormat,
                            cmsUInt32Number pFlags = 0) {
    const LcmsProfile srgb(cmsCreate_sRGBProfile());
    if (!srgb) {
        return nullptr;
    }
    return LcmsTransform(cmsCreateTransform(pSource, pSourceFormat, srgb.get(), pTargetFormat, kIntent, pFlags));
}

// Whether the profile is sRGB in all but name: converted to sRGB, no colour
// of a lattice over the whole range moves by a whole 8-bit level. sRGB
// profiles differ in their tables' precision (the common one of 1998 by up to
// 0.44 of a level from Little CMS's), so they are told by what they do; their
// images then stay byte for byte as decoded, not moved by rounding.
bool ActsAsSrgb(cmsHPROFILE pProfile, bool pGrey) {
    // Unoptimised: a few thousand colours cost less than the tables Little
    // CMS would otherwise precompute (about 1 ms against 15).
    const LcmsTransform probe =
        MakeTransform(pProfile, pGrey ? TYPE_GRAY_16 : TYPE_RGB_16, TYPE_RGB_16, cmsFLAGS_NOOPTIMIZE);
    if (!probe) {
        return false;
    }
    constexpr int kSteps = 17;  // 0, 4112, ..., 65535: every 16th level of 8 bits
    constexpr int kOneLevel = 257;
    const auto level = [](int pStep) { return static_cast<cmsUInt16Number>(pStep * 65535 / (kSteps - 1)); };
    std::vector<cmsUInt16Number> in;
    std::vector<cmsUInt16Number> expected;
    for (int r = 0; r < kSteps; ++r) {
        for (int g = 0; g < (pGrey ? 1 : kSteps); ++g) {
            for (int b = 0; b < (pGrey ? 1 : kSteps); ++b) {
                const std::array<cmsUInt16Number, 3> rgb =
                    pGrey ? std::array{level(r), level(r), level(r)} : std::array{level(r), level(g), level(b)};
                in.insert(in.end(), rgb.begin(), pGrey ? rgb.begin() + 1 : rgb.end());
                expected.insert(expected.end(), rgb.begin(), rgb.end());
            }
        }
    }
    std::vector<cmsUInt16Number> out(expected.size());
    cmsDoTransform(probe.get(), in.data(), out.data(), static_cast<cmsUInt32Number>(out.size() / 3));
    return std::equal(out.begin(), out.end(), expected.begin(),
                      [](int pOut, int pExpected) { return std::abs(pOut - pExpected) < kOneLevel; });
}

// In place, in bands with a look for a stop between them: every format
// here reads a pixel whole before writing it, four bytes in, four out.
void TransformInBands(cmsHTRANSFORM pTransform, RgbaImage& pImage, const std::stop_token& pStop) {
    const std::size_t pixels = std::size_t{pImage.Width} * pImage.Height;
    for (std::size_t done = 0; done < pixels;) {
        ThrowIfStopRequested(pStop);
        const std::size_t band = std::min(kBandPixels, pixels - done);
        std::uint8_t* const at = pImage.Pixels.data() + done * 4;
        cmsDoTransform(pTransform, at, at, static_cast<cmsUInt32Number>(band));
        done += band;
    }
}

constexpr std::string_view kIccSignature{"ICC_PROFILE\0", 12};

// The profile, when it moves colours of pixels decoded as pGrey says; null
// for one Little CMS cannot read, one for another colour space and one that
// acts as sRGB, all of which leave the pixels as they are.
LcmsProfile ProfileThatMovesColours(std::span<const std::uint8_t> pProfile, bool pGrey) {
    if (pProfile.empty()) {
        return nullptr;
    }
    LcmsProfile profile = OpenProfile(pProfile);
    if (!profile) {
        return nullptr;
    }
    const auto space = static_cast<std::uint32_t>(cmsGetColorSpace(profile.get()));
    if (space != static_cast<std::uint32_t>(pGrey ? cmsSigGrayData : cmsSigRgbData) ||
        ActsAsSrgb(profile.get(), pGrey)) {
        return nullptr;
    }
    return profile;
}

}  // namespace

bool ProfileMovesColours(std::span<const std::uint8_t> pProfile, DecodedColour pColour) {
    return ProfileThatMovesColours(pProfile, pColour == DecodedColour::Grey) != nullptr;
}

void ConvertProfileToSrgb(RgbaImage& pImage, std::span<const std::uint8_t> pProfile, DecodedColour pColour,
                          const std::stop_token& pStop) {
    const bool grey = pColour == DecodedColour::Grey;
    const LcmsProfile profile = ProfileThatMovesColours(pProfile, grey);
    if (!profile) {
        return;
    }
    // The output's fourth byte is alpha, which Little CMS leaves as it is.
    const LcmsTransform transform = MakeTransform(profile.get(), grey ? kGreyInRgba : TYPE_RGBA_8, TYPE_RGBA_8);
    if (transform) {
        TransformInBands(transform.get(), pImage, pStop);
    }
}

bool ConvertCmykProfileToSrgb(RgbaImage& pImage, std::span<const std::uint8_t> pProfile, bool pInverted,
                              const std::stop_token& pStop) {
    const LcmsProfile profile = OpenProfile(pProfile);
    if (!profile ||
        static_cast<std::uint32_t>(cmsGetColorSpace(profile.get())) != static_cast<std::uint32_t>(cmsSigCmykData)) {
        return false;
    }
    const LcmsTransform transform =
        MakeTransform(profile.get(), pInverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, TYPE_RGBA_8);
    if (!transform) {
        return false;
    }
    TransformInBands(transform.get(), pImage, pStop);
    // The fourth byte still holds K.
    for (std::size_t at = 3; at < pImage.Pixels.size(); at += 4) {
        pImage.Pixels[at] = 255;
    }
    return true;
}

// APP2 segments "ICC_PROFILE\0", sequence number (from 1), count, data, in
// the segments libjpeg reads (stray bytes between them skipped); a set with a
// part missing, repeated or numbered beyond its count makes no profile, and
// so does a segment cut short.
std::vector<std::uint8_t> JpegIccProfile(std::span<const std::uint8_t> pData) {
    std::array<std::span<const std::uint8_t>, 256> parts{};
    std::array<bool, 256> seen{};
    unsigned count = 0;
    try {
        JpegSegmentReader segments = JpegSegmentReader::PastStartOfImage(pData);
        std::optional<JpegSegment> segment;
        while ((segment = segments.Next()) && segment->Marker != jpeg::Eoi) {
            const std::span<const std::uint8_t> payload = segment->Body;
            if (segment->Marker != jpeg::App2 || payload.size() < kIccSignature.size() + 2 ||
                !std::equal(kIccSignature.begin(), kIccSignature.end(), payload.begin())) {
                continue;
            }
            const unsigned sequence = payload[12];
            const unsigned total = payload[13];
            if (total == 0 || (count != 0 && total != count) || sequence == 0 || sequence > total ||
                seen[sequence - 1]) {
                return {};
            }
            count = total;
            seen[sequence - 1] = true;
            parts[sequence - 1] = payload.subspan(14);
        }
    } catch (const JpegFault&) {
        return {};
    }
    std::vector<std::uint8_t> profile;
    for (unsigned i = 0; i < count; ++i) {
        if (!seen[i]) {
            return {};
        }
        profile.insert(profile.end(), parts[i].begin(), parts[i].end());
    }
    return profile;
}

}  // namespace veldrin
