#pragma once

#include <filesystem>
#include <string>

namespace veldrin {

// Why a file cannot be converted, from its header alone (format, size), or
// an empty text when the header is fine. Reads a few bytes, so a front end
// can check every file the moment it is added; a file that passes may still
// fail further in. Safe to call from several threads at once.
std::string ImageProblem(const std::filesystem::path& pFile);

}  // namespace veldrin
