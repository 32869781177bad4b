#pragma once

#include <string>
#include <string_view>

namespace veldrin {

// A JSON string literal of UTF-8 text: quotes, backslashes and control
// characters escaped; an invalid UTF-8 sequence becomes U+FFFD, so the
// output is always valid JSON. (File names that are not UTF-8 are therefore
// not kept byte for byte.)
std::string JsonString(std::string_view pText);

}  // namespace veldrin
