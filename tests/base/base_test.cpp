#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/escape.h"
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

// Every message stays one line and prints as text: whatever a file name
// holds, the escapes are visible and nothing else changes.
TEST(EscapeControlCharacters, EveryControlBecomesAVisibleEscape) {
    const struct {
        std::string_view Text;
        const char* Escaped;
    } cases[] = {
        {"out.swf: cannot write: Permission denied", "out.swf: cannot write: Permission denied"},
        {"a\nb.png", "a\\nb.png"},
        {"a\r\tb", "a\\r\\tb"},
        {"\x1b[31mred\x1b[0m.png", "\\x1b[31mred\\x1b[0m.png"},
        {std::string_view("nul\0byte", 8), "nul\\x00byte"},
        {"bell\a del\x7f", "bell\\x07 del\\x7f"},
        {"next\xC2\x85line", "next\\u0085line"},  // NEL, a C1 control
        {"csi\xC2\x9B", "csi\\u009b"},            // the 8-bit CSI
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x80\xA6", "\xC3\xA9t\xC3\xA9 \xE2\x80\xA6"},  // é, … unchanged
        {"C:\\pics\\a.png", "C:\\pics\\a.png"},                                // backslashes stay
        {"bad \xFF\xC2 bytes\xC2", "bad \xFF\xC2 bytes\xC2"},                  // not UTF-8: left alone
        {"raw\x9B"
         "31m",
         "raw\\x9b31m"},                                     // the 8-bit CSI as a raw byte
        {"caf\xE9\x85", "caf\xE9\\x85"},                     // Latin-1 kept, its C1 escaped
        {"\xC4\x9B \xE2\x80\x9D", "\xC4\x9B \xE2\x80\x9D"},  // 0x9B, 0x9D inside UTF-8 (ě, ”): unchanged
        {"evil\xE2\x80\xAEgnp.exe", "evil\\u202egnp.exe"},   // right-to-left override
        {"\xE2\x80\xAA\xE2\x80\xAC\xE2\x81\xA6\xE2\x81\xA9", R"(\u202a\u202c\u2066\u2069)"},  // embeddings, isolates
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", R"(\u200e\u200f\u061c)"},                        // the direction marks
        // A surrogate and a code point past U+10FFFF are no UTF-8: their bytes
        // stay, those that are C1 controls as raw bytes escaped.
        {"\xED\xA0\x80 \xF4\x90\x80\x80", "\xED\xA0\\x80 \xF4\\x90\\x80\\x80"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControlCharacters(c.Text), c.Escaped) << c.Escaped;
    }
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
