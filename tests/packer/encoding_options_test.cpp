// The encodings' words and the rule for an image with an encoding of its own,
// which the window, its list, the conversion and veldrin-pack all rely on.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string_view>

#include "packer/encoding_options.h"

namespace veldrin {
namespace {

// An encoding added without a word of its own would be named "jpeg" and
// read back as JPEG: veldrin-pack could never ask for it.
TEST(EncodingKey, EveryEncodingComesBackFromItsOwnWord) {
    std::set<std::string_view> words;
    for (const Encoding mode : kEncodings) {
        EXPECT_EQ(EncodingFromKey(EncodingKey(mode)), mode) << EncodingKey(mode);
        words.insert(EncodingKey(mode));
    }
    EXPECT_EQ(words.size(), kEncodings.size());
    EXPECT_EQ(EncodingFromKey("JPEG"), std::nullopt) << "the words are lower case, as typed";
}

struct OwnCase {
    const char* Name;
    EncodingOptions Common;
    std::optional<Encoding> Own;
    EncodingOptions Expected;
};
void PrintTo(const OwnCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class WithOwnEncodingTable : public ::testing::TestWithParam<OwnCase> {};

TEST_P(WithOwnEncodingTable, ReplacesTheEncodingAlone) {
    const OwnCase& c = GetParam();
    const EncodingOptions combined = WithOwnEncoding(c.Common, c.Own);
    EXPECT_EQ(combined.Mode, c.Expected.Mode);
    EXPECT_EQ(combined.JpegQuality, c.Expected.JpegQuality);
    EXPECT_EQ(combined.KeepJpeg, c.Expected.KeepJpeg);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithOwnEncodingTable,
    ::testing::Values(
        OwnCase{"NoneKeepsTheCommon", {35, Encoding::Lossless, true}, std::nullopt, {35, Encoding::Lossless, true}},
        OwnCase{"OwnKeepsQualityAndKeepJpeg", {35, Encoding::Jpeg, true}, Encoding::Png, {35, Encoding::Png, true}},
        // JPEG is the first encoding: an own one equal to it still counts.
        OwnCase{"OwnJpegOverAuto", {95, Encoding::Auto, false}, Encoding::Jpeg, {95, Encoding::Jpeg, false}}),
    [](const auto& pRow) { return pRow.param.Name; });

// Whether moving from one set of options to another can change any bitmap.
struct SameCase {
    const char* Name;
    EncodingOptions A;
    EncodingOptions B;
    bool Same;
};
void PrintTo(const SameCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class SameBitmapsTable : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameBitmapsTable, QualityCountsOnlyWhereAJpegMayBeWritten) {
    const SameCase& c = GetParam();
    EXPECT_EQ(SameBitmaps(c.A, c.B), c.Same);
    EXPECT_EQ(SameBitmaps(c.B, c.A), c.Same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameBitmapsTable,
    ::testing::Values(SameCase{"LosslessAnyQuality", {30, Encoding::Lossless}, {90, Encoding::Lossless}, true},
                      SameCase{"PngAnyQuality", {30, Encoding::Png}, {90, Encoding::Png}, true},
                      SameCase{"JpegQualityCounts", {30, Encoding::Jpeg}, {90, Encoding::Jpeg}, false},
                      // Auto weighs the lossless form against the JPEG one at that quality.
                      SameCase{"AutoQualityCounts", {30, Encoding::Auto}, {90, Encoding::Auto}, false},
                      SameCase{"EncodingCounts", {80, Encoding::Lossless}, {80, Encoding::Png}, false},
                      SameCase{"KeepJpegCounts", {80, Encoding::Png, true}, {80, Encoding::Png, false}, false}),
    [](const auto& pRow) { return pRow.param.Name; });

}  // namespace
}  // namespace veldrin
