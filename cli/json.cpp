/*
 * Turns UTF-8 text into a quoted JSON string literal. It round-trips the text through UTF-16 to
 * repair invalid bytes, then escapes quotes, backslashes and control bytes one byte at a time.
 */
#include "cli/json.h"

#include <cstdio>

#include "base/utf.h"

namespace veldrin {

std::string JsonString(std::string_view pText) {
    const std::string valid = Utf8FromUtf16(Utf16FromUtf8(pText));
    std::string literal = "\"";
    for (const char c : valid) {
        const auto byte = static_cast<unsigned char>(c);
        // Multi-byte UTF-8 sequences pass through unchanged, since none of their bytes is below
        // 0x80.
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += c;
        } else if (byte < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            literal += escaped;
        } else {
            literal += c;
        }
    }
    return literal + "\"";
}

}  // namespace veldrin
