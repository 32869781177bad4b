/*
 * Tests KeepableJpeg, which returns a copy of a JPEG with its coded data untouched and its
 * metadata segments gone, or nothing together with a reason. Baseline files must keep identical
 * entropy-coded bytes and pixels, and lose every segment with marker E0 or above. Progressive,
 * arithmetic, extended, CMYK, 16-bit-table, Adobe-RGB, truncated and non-JPEG input must be
 * refused with an exact reason. Helpers walk the segments by their length fields, build and insert
 * segments, re-encode with given TurboJPEG flags, and rewrite the SOF0 marker.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <string>

#include "imaging_helpers.h"

namespace veldrin {
namespace {

using test::Bytes;
using test::Corpus;
using test::DecodeFile;

// From the first SOS (found by walking the segments, as an Exif thumbnail
// holds one too) to the end of image: what the decoder's tables work on.
Bytes EntropyCoded(const Bytes& pJpeg) {
    // Skips from segment to segment by length until one whose marker is SOS.
    std::size_t at = 2;
    while (at + 4 <= pJpeg.size() && pJpeg[at + 1] != 0xDA) {
        at += 2 + (std::size_t{pJpeg[at + 2]} << 8 | pJpeg[at + 3]);
    }
    const Bytes eoi = {0xFF, 0xD9};
    // The walk can step past the end, so the start is capped at the size.
    const auto from = pJpeg.begin() + static_cast<std::ptrdiff_t>(std::min(at, pJpeg.size()));
    // Inside coded data an FF is stuffed with 00, so the first FF D9 found is the end of image.
    const auto to = std::search(from, pJpeg.end(), eoi.begin(), eoi.end());
    // The EOI is included when found; otherwise everything to the end is returned.
    return Bytes(from, to == pJpeg.end() ? to : to + 2);
}

// The markers of the header segments, in order.
Bytes Markers(const Bytes& pJpeg) {
    Bytes markers;
    // Collects each segment's marker byte up to, but not including, SOS.
    for (std::size_t at = 2; at + 4 <= pJpeg.size() && pJpeg[at + 1] != 0xDA;) {
        markers.push_back(pJpeg[at + 1]);
        at += 2 + (std::size_t{pJpeg[at + 2]} << 8 | pJpeg[at + 3]);
    }
    return markers;
}

Bytes Segment(std::uint8_t pMarker, const Bytes& pBody) {
    // The length field counts its own two bytes: a 12-byte body gives 00 0E.
    Bytes segment = {0xFF, pMarker, static_cast<std::uint8_t>((pBody.size() + 2) >> 8),
                     static_cast<std::uint8_t>(pBody.size() + 2)};
    segment.insert(segment.end(), pBody.begin(), pBody.end());
    return segment;
}

// pSegment right after SOI.
Bytes WithSegment(Bytes pJpeg, const Bytes& pSegment) {
    // Offset 2 is just after SOI.
    pJpeg.insert(pJpeg.begin() + 2, pSegment.begin(), pSegment.end());
    return pJpeg;
}

// An APP2 ICC chunk holding a profile whose only tag is its description.
Bytes Compressed(const RgbaImage& pImage, int pFlags) {
    // Encodes RGBA at 4:2:0 and quality 85, so the flags alone decide the kind of file.
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pImage.Pixels.data(), static_cast<int>(pImage.Width), 0, static_cast<int>(pImage.Height),
                TJPF_RGBA, &out, &size, TJSAMP_420, 85, pFlags);
    // Copied out before tjFree releases TurboJPEG's buffer.
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

// The same file claiming another kind of frame.
Bytes WithFrameMarker(Bytes pJpeg, std::uint8_t pMarker) {
    // Finds the first segment whose marker is C0 and changes only that byte; a file without one
    // comes back unchanged.
    for (std::size_t at = 2; at + 4 <= pJpeg.size();) {
        if (pJpeg[at + 1] == 0xC0) {
            pJpeg[at + 1] = pMarker;
            break;
        }
        at += 2 + (std::size_t{pJpeg[at + 2]} << 8 | pJpeg[at + 3]);
    }
    return pJpeg;
}

TEST(KeepableJpeg, BaselineFilesKeepTheirCodedDataAndLoseTheirMetadata) {
    for (const char* file : {"jpeg/hopper.jpg", "jpeg/hopper_gray.jpg", "jpeg/pil_sample_rgb.jpg"}) {
        SCOPED_TRACE(file);
        const Bytes original = ReadFileBytes(Corpus(file));
        std::string whyNot;
        const std::optional<Bytes> kept = KeepableJpeg(original, whyNot);
        ASSERT_TRUE(kept.has_value()) << whyNot;
        // The coded data from SOS to EOI must be byte for byte the same.
        EXPECT_EQ(EntropyCoded(*kept), EntropyCoded(original));
        EXPECT_EQ(Bytes(kept->end() - 2, kept->end()), Bytes({0xFF, 0xD9}));
        const Bytes markers = Markers(*kept);
        // Markers E0 to FE cover the APPn segments and COM.
        EXPECT_TRUE(std::none_of(markers.begin(), markers.end(),
                                 [](std::uint8_t pMarker) { return pMarker >= 0xE0 && pMarker != 0xFF; }));
        // Same pixels, so nothing the decoder needs was dropped.
        EXPECT_TRUE(DecodeImage(*kept, file).Pixels == DecodeImage(original, file).Pixels);
    }
}

TEST(KeepableJpeg, OtherJpegsAreRefusedWithTheirReason) {
    const RgbaImage hopper = DecodeFile(Corpus("jpeg/hopper.jpg"));
    const Bytes baseline = ReadFileBytes(Corpus("jpeg/hopper.jpg"));
    // An Adobe APP14 body: identifier, version 100, two zero flag words, and a last byte of 0, the
    // transform.
    const Bytes adobeRgb = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
    const struct {
        const char* Name;
        Bytes File;
        const char* Reason;
    } cases[] = {
        {"progressive", Compressed(hopper, TJFLAG_PROGRESSIVE), "progressive"},
        {"arithmetic", WithFrameMarker(baseline, 0xC9), "arithmetic coding"},
        {"extended", WithFrameMarker(baseline, 0xC1), "extended sequential, not baseline"},
        {"CMYK", ReadFileBytes(Corpus("jpeg/pil_sample_cmyk.jpg")), "CMYK"},
        {"16-bit tables", ReadFileBytes(Corpus("jpeg/hopper_16bit_qtables.jpg")), "16-bit quantisation tables"},
        {"Adobe RGB transform", WithSegment(baseline, Segment(0xEE, adobeRgb)), "RGB, not YCbCr (Adobe transform 0)"},
        {"a camera's progressive file", ReadFileBytes(Corpus("jpeg/app13-multiple.jpg")), "progressive"},
        {"cut short in its scan", Bytes(baseline.begin(), baseline.end() - 2), "no end of image"},
        {"cut short in its headers", Bytes(baseline.begin(), baseline.begin() + 300), "unreadable segments"},
        {"headers only", Bytes(baseline.begin(), baseline.begin() + 20), "unreadable segments"},
        {"not a JPEG", Bytes(10, 0), "not a JPEG file"},
    };
    // Each case must be refused, and the reason must match exactly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string whyNot;
        EXPECT_FALSE(KeepableJpeg(c.File, whyNot).has_value());
        EXPECT_EQ(whyNot, c.Reason);
    }
}

// Photoshop writes an Adobe segment with transform 0 into grey files too; one
// component has no colour to transform, so such a file is kept, before the
// frame or after it.
TEST(KeepableJpeg, GreyFilesWithAdobeTransformZeroAreKept) {
    // Grey files carrying the Adobe segment are tried with it right after SOI and right after the
    // frame header.
    const Bytes grey = ReadFileBytes(Corpus("jpeg/hopper_gray.jpg"));
    const Bytes adobe = Segment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0});
    const Bytes sof = {0xFF, 0xC0};
    const auto frame =
        static_cast<std::size_t>(std::search(grey.begin(), grey.end(), sof.begin(), sof.end()) - grey.begin());
    // The frame ends 2 marker bytes plus its length past its start.
    const std::size_t frameEnd = frame + 2 + (std::size_t{grey[frame + 2]} << 8 | grey[frame + 3]);
    Bytes afterFrame = grey;
    afterFrame.insert(afterFrame.begin() + static_cast<std::ptrdiff_t>(frameEnd), adobe.begin(), adobe.end());
    for (const Bytes& file : {WithSegment(grey, adobe), afterFrame}) {
        std::string whyNot;
        const std::optional<Bytes> kept = KeepableJpeg(file, whyNot);
        ASSERT_TRUE(kept.has_value()) << whyNot;
        // Keeping must not touch the coded data, wherever the Adobe segment stood.
        EXPECT_EQ(EntropyCoded(*kept), EntropyCoded(grey));
        EXPECT_TRUE(DecodeImage(*kept, "kept.jpg").Pixels == DecodeImage(grey, "grey.jpg").Pixels);
    }
}

}  // namespace
}  // namespace veldrin
