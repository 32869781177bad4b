#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/memory.h"
#include "base/utf.h"

namespace veldrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Utf16FromUtf8, DecodesAndReplacesInvalidSequences) {
    EXPECT_EQ(Utf16FromUtf8("logo"), u"logo");
    EXPECT_EQ(Utf16FromUtf8("\xE3\x82\xB7"), u"\u30B7");
    EXPECT_EQ(Utf16FromUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(Utf16FromUtf8("a\xFF"
                            "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong
    EXPECT_EQ(Utf16FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    EXPECT_EQ(Utf16FromUtf8("\xE3\x82"), u"\uFFFD\uFFFD");            // truncated
}

// Small movies keep small buffers (no large reservation for each of the many
// short-lived packers of tests and fuzzing); past 256 KiB the buffer takes
// 32 MiB of address space in one step, and beyond that grows as it needs.
TEST(ReserveToAppend, SmallBuffersStaySmallLargeOnesJumpOnce) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    Bytes buffer(1000);
    ReserveToAppend(buffer, 5000);
    EXPECT_LT(buffer.capacity(), kMiB);
    buffer.resize(kMiB - 10);
    ReserveToAppend(buffer, 100);
    EXPECT_GE(buffer.capacity(), 32 * kMiB);
    const std::size_t large = buffer.capacity();
    ReserveToAppend(buffer, 4 * kMiB);
    EXPECT_EQ(buffer.capacity(), large) << "room enough already";
    buffer.resize(32 * kMiB);
    ReserveToAppend(buffer, 1);
    EXPECT_EQ(buffer.capacity(), large) << "past the step the vector grows on its own";
}

}  // namespace
}  // namespace veldrin
