#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace veldrin {

// What a drop brings to the list: the images among the dropped paths, and
// how many were left out and why.
struct DroppedFiles {
    std::vector<std::filesystem::path> Images;
    std::size_t NotImages = 0;  // files whose extension is not PNG, JPEG or GIF
    std::size_t NotFound = 0;   // paths that name no file or folder one can read
};

// Each dropped file with an image extension (any letter case), in the order
// given; each dropped folder's image files, recursively, in path order, in its
// place. Other files, dropped or inside a folder, count as not images.
DroppedFiles CollectDroppedFiles(const std::vector<std::filesystem::path>& pPaths);

// What the status bar says about the paths left out, or "" when none was:
// "2 items skipped: not PNG, JPEG or GIF". pAlreadyListed counts images that
// the list already held.
std::string SkippedText(const DroppedFiles& pDropped, std::size_t pAlreadyListed);

// What the status bar says after adding: "3 images added", then pSkipped
// after "; " when there is any; only pSkipped when nothing was added.
std::string AddedText(std::size_t pAdded, const std::string& pSkipped);

}  // namespace veldrin
