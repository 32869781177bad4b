#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin {

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD, so the
// output is always valid UTF-8.
void AppendUtf8(std::u16string_view pText, std::vector<std::uint8_t>& pOut);
std::string Utf8FromUtf16(std::u16string_view pText);

// UTF-8 bytes (such as a file name) to UTF-16; every invalid sequence
// becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view pText);

}  // namespace veldrin
