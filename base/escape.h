#pragma once

#include <string>
#include <string_view>

namespace veldrin {

// The text with every control character written as an escape, so that a
// message (which may quote a file name holding a newline or a terminal
// sequence) stays one line and prints as text: \n, \r and \t, other C0
// controls and DEL as \x1b, C1 controls, the Unicode line and paragraph
// separators and the bidirectional controls (U+202E and its kin) as \u0085,
// \u2028, \u202e, and a C1 control written as a raw byte outside UTF-8 (the
// 8-bit CSI, 0x9B) as \x9b. Everything else, backslashes and other bytes
// that are not UTF-8 included, is left as it is.
std::string EscapeControlCharacters(std::string_view pText);

}  // namespace veldrin
