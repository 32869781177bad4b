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

// The length and code point of the valid UTF-8 sequence at pText's start
// (a byte below 0x80 included); 0 when it starts with no valid sequence.
std::size_t DecodeUtf8(std::string_view pText, unsigned& pCodePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(pText[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        pCodePoint = lead;
        return 1;
    }
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || pText.size() < length) {
        return 0;
    }
    // The second byte's range rules out overlong forms, surrogates and code
    // points past U+10FFFF.
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    unsigned codePoint = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = byte(i);
        if (next < (i == 1 ? low : 0x80u) || next > (i == 1 ? high : 0xBFu)) {
            return 0;
        }
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    pCodePoint = codePoint;
    return length;
}

// C1 controls, which terminals may take for escape sequences; the line and
// paragraph separators, which text views take for line breaks; and the
// bidirectional controls, which make text show in another order than it has
// (a name ending "gnp.exe" shown as "exe.png").
bool MustEscape(unsigned pCodePoint) {
    return (pCodePoint >= 0x80 && pCodePoint <= 0x9F) || pCodePoint == 0x2028 || pCodePoint == 0x2029 ||
           pCodePoint == 0x061C || pCodePoint == 0x200E || pCodePoint == 0x200F ||
           (pCodePoint >= 0x202A && pCodePoint <= 0x202E) || (pCodePoint >= 0x2066 && pCodePoint <= 0x2069);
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
        const std::size_t length = DecodeUtf8(pText.substr(i), codePoint);
        if (length == 1) {
            AppendByte(out, pText[i]);
        } else if (length > 1 && MustEscape(codePoint)) {
            AppendHex(out, "\\u%04x", codePoint);
        } else if (length > 1) {
            out.append(pText.substr(i, length));
        } else if (const auto c = static_cast<unsigned char>(pText[i]); c >= 0x80 && c <= 0x9F) {
            AppendHex(out, "\\x%02x", c);  // a C1 control as a raw byte: the 8-bit CSI is 0x9B
        } else {
            out += pText[i];  // not UTF-8 (a Latin-1 name): left as it is
        }
        i += length == 0 ? 1 : length;
    }
    return out;
}

}  // namespace veldrin
