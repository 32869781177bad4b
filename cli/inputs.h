#pragma once

// From the command line's images, folders and lists to the images to pack,
// each with its instance name, and the warnings they give.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "conversion/conversion.h"  // Encoding

namespace veldrin {

struct InputImage {
    std::filesystem::path Path;
    std::u16string Name;
    std::optional<Encoding> OwnEncoding;  // a list line's @encoding
};

struct CollectedImages {
    std::vector<InputImage> Images;  // each path once, in the order first given
    std::vector<std::string> Warnings;
};

// Walks the folders and reads the lists (standard input for "-"). Throws
// Error naming the list (and line) or folder that cannot be read.
CollectedImages CollectImages(const std::vector<InputArgument>& pInputs, bool pNulSeparated);

// The images a folder gives: files with a PNG, JPEG or GIF extension in any
// letter case, in every subfolder, sorted by the bytes of their paths.
// Symbolic links to files are followed, links to folders are not.
std::vector<std::filesystem::path> ImagesInFolder(const std::filesystem::path& pFolder);

// One warning per image whose name an earlier image already has, per empty
// name, and with pVerbose per name that is not a plain identifier.
std::vector<std::string> NameWarnings(const std::vector<InputImage>& pImages, bool pVerbose);

}  // namespace veldrin
