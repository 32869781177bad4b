#include "base/escape.h"

#include <array>
#include <cstdio>

namespace veldrin {
namespace {

void AppendHex(std::string& pOut, const char* pFormat, unsigned pValue) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), pFormat, pValue);
    pOut += text.data();
}

// The length of a UTF-8 encoded C1 control, U+2028 or U+2029 at pText's
// start, with its code point; 0 when there is none. Text views take these
// for line breaks too.
std::size_t BreakingSequence(std::string_view pText, unsigned& pCodePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(pText[i]); };
    if (pText.size() >= 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) {
        pCodePoint = byte(1);
        return 2;
    }
    if (pText.size() >= 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9)) {
        pCodePoint = 0x2000u + (byte(2) - 0x80u);
        return 3;
    }
    return 0;
}

void AppendByte(std::string& pOut, char pByte) {
    const auto c = static_cast<unsigned char>(pByte);
    if (c == '\n') {
        pOut += "\\n";
    } else if (c == '\r') {
        pOut += "\\r";
    } else if (c == '\t') {
        pOut += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
        AppendHex(pOut, "\\x%02x", c);
    } else {
        pOut += pByte;
    }
}

}  // namespace

std::string EscapeControlCharacters(std::string_view pText) {
    std::string out;
    out.reserve(pText.size());
    for (std::size_t i = 0; i < pText.size();) {
        unsigned codePoint = 0;
        if (const std::size_t length = BreakingSequence(pText.substr(i), codePoint); length != 0) {
            AppendHex(out, "\\u%04x", codePoint);
            i += length;
        } else {
            AppendByte(out, pText[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace veldrin
