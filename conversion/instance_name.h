#pragma once

// How an image file's path becomes the name its placement carries.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin {

// The file-name part of a path: the text after the last '\\', '/' or ':'.
std::string_view FileNamePart(std::string_view pPath);

// The name an image is placed under: the file-name part without the text
// from its last '.' on ("C:\\pics\\logo.final.png" gives "logo.final").
std::u16string DeriveInstanceName(std::string_view pPath);

// The extension of the file-name part, '.' included; empty when the name has
// no '.' or ends with one.
std::string_view ExtensionOf(std::string_view pPath);

// For each name, the position of the first earlier name equal to it, or
// kUnique. A movie holds both images, but a lookup by name finds only the
// first, so the front ends warn about the others.
inline constexpr std::size_t kUnique = static_cast<std::size_t>(-1);
std::vector<std::size_t> FirstWithSameName(std::span<const std::u16string_view> pNames);

// Whether ActionScript can write the name as a plain identifier
// (`lib.logo`): a letter, '_' or '$' first, then letters, digits, '_' or '$',
// and no reserved word. Other names stay reachable as `lib["two words"]`.
bool IsPlainIdentifier(std::u16string_view pName);

}  // namespace veldrin
