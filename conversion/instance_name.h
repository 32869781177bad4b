#pragma once

// How an image file's path becomes the name its placement carries.

#include <string>
#include <string_view>

namespace veldrin {

// The file-name part of a path: the text after the last '\\', '/' or ':'.
std::string_view FileNamePart(std::string_view pPath);

// The name an image is placed under: the file-name part without the text
// from its last '.' on ("C:\\pics\\logo.final.png" gives "logo.final").
std::u16string DeriveInstanceName(std::string_view pPath);

// The extension of the file-name part, '.' included; empty when the name has
// no '.' or ends with one.
std::string_view ExtensionOf(std::string_view pPath);

}  // namespace veldrin
