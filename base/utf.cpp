/*
 * Converts text between UTF-16 and UTF-8, turning anything that is not a valid code point into
 * U+FFFD so that both outputs are well formed. EncodeUtf8 pairs surrogates and hands each code
 * point to PutUtf8; as a template it lets AppendUtf8 fill a byte vector and Utf8FromUtf16 a string
 * with the same code. The other way, SequenceAt checks one UTF-8 sequence at a time, and
 * Utf16FromUtf8 splits code points past U+FFFF into surrogate pairs.
 */
#include "base/utf.h"

namespace veldrin {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

template <typename Out>
void PutUtf8(char32_t c, Out& pOut) {
    using T = typename Out::value_type;
    // EncodeUtf8 never passes more than 0x10FFFF, the most a surrogate pair gives, so four bytes
    // are the most written; U+00E9 gives C3 A9.
    if (c < 0x80) {
        pOut.push_back(static_cast<T>(c));
    } else if (c < 0x800) {
        pOut.push_back(static_cast<T>(0xC0 | (c >> 6)));
        pOut.push_back(static_cast<T>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        pOut.push_back(static_cast<T>(0xE0 | (c >> 12)));
        pOut.push_back(static_cast<T>(0x80 | ((c >> 6) & 0x3F)));
        pOut.push_back(static_cast<T>(0x80 | (c & 0x3F)));
    } else {
        pOut.push_back(static_cast<T>(0xF0 | (c >> 18)));
        pOut.push_back(static_cast<T>(0x80 | ((c >> 12) & 0x3F)));
        pOut.push_back(static_cast<T>(0x80 | ((c >> 6) & 0x3F)));
        pOut.push_back(static_cast<T>(0x80 | (c & 0x3F)));
    }
}

template <typename Out>
void EncodeUtf8(std::u16string_view pText, Out& pOut) {
    for (std::size_t i = 0; i < pText.size(); ++i) {
        const char16_t c = pText[i];
        if (IsHighSurrogate(c) && i + 1 < pText.size() && IsLowSurrogate(pText[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
            const char32_t pair =
                0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(pText[i + 1]) - 0xDC00);
            PutUtf8(pair, pOut);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            PutUtf8(kReplacement, pOut);
        } else {
            PutUtf8(c, pOut);
        }
    }
}

// Length of the well-formed UTF-8 sequence at pText[i], or 0 if there is none.
std::size_t SequenceAt(std::string_view pText, std::size_t i, char32_t& pCode) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(pText[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        pCode = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07u, minimum = 0x10000;
    } else {
        // A continuation byte (80..BF) or F8..FF cannot start a sequence.
        return 0;
    }
    if (i + length > pText.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // minimum rejects overlong forms such as C0 80 for U+0000; the range checks reject surrogates
    // such as ED A0 80 and values past U+10FFFF, which F5..F7 leads produce.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    pCode = code;
    return length;
}

}  // namespace

void AppendUtf8(std::u16string_view pText, std::vector<std::uint8_t>& pOut) { EncodeUtf8(pText, pOut); }

std::string Utf8FromUtf16(std::u16string_view pText) {
    std::string out;
    EncodeUtf8(pText, out);
    return out;
}

std::u16string Utf16FromUtf8(std::string_view pText) {
    std::u16string out;
    // One UTF-8 byte never yields more than one UTF-16 unit (four bytes give two), so the input
    // size is enough.
    out.reserve(pText.size());
    for (std::size_t i = 0; i < pText.size();) {
        char32_t code = 0;
        const std::size_t length = SequenceAt(pText, i, code);
        if (length == 0) {
            out.push_back(static_cast<char16_t>(kReplacement));
            // One U+FFFD per rejected byte, then a fresh try at the next byte: a truncated E2 82
            // gives two.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

}  // namespace veldrin
