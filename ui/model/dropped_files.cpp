/*
 * Sorts dropped paths into image files and counts of what was left out, then words the status bar
 * messages from those counts. CollectDroppedFiles takes each path in turn and hands folders to
 * CollectFolder, so one image list and one pair of counters grow across the whole drop.
 * SkippedText and AddedText only format; AddedText appends SkippedText's result after its own.
 */
#include "ui/model/dropped_files.h"

#include <algorithm>
#include <system_error>

#include "conversion/instance_name.h"
#include "ui/model/resource_item.h"

namespace veldrin {
namespace {

bool IsImageFile(const std::filesystem::path& pPath) { return IsImageExtension(ExtensionOf(pPath.native())); }

// A folder's files, recursively, sorted element by element ("a/x" before
// "a b/x"). Folder links are not followed, so a link loop cannot trap the walk;
// unreadable subfolders are passed over.
void CollectFolder(const std::filesystem::path& pFolder, DroppedFiles& pDropped) {
    std::vector<std::filesystem::path> images;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(pFolder,
                                                     std::filesystem::directory_options::skip_permission_denied, error);
    // The walk stops at the first error, whether from opening the folder or from stepping on;
    // images found so far are kept, and the folder adds one to NotFound.
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        // Entries whose status cannot be read are passed over without being counted; links to
        // files are followed and count like files.
        if (!it->is_regular_file(ignored)) {
            continue;
        }
        if (IsImageFile(it->path())) {
            images.push_back(it->path());
        } else {
            ++pDropped.NotImages;
        }
    }
    if (error) {
        ++pDropped.NotFound;
    }
    // Sorting is per folder, so the folders and files of one drop keep their drop order relative
    // to each other.
    std::sort(images.begin(), images.end());
    pDropped.Images.insert(pDropped.Images.end(), images.begin(), images.end());
}

std::string Items(std::size_t pCount) { return std::to_string(pCount) + (pCount == 1 ? " item" : " items"); }

}  // namespace

DroppedFiles CollectDroppedFiles(const std::vector<std::filesystem::path>& pPaths) {
    DroppedFiles dropped;
    for (const std::filesystem::path& path : pPaths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            CollectFolder(path, dropped);
        } else if (!std::filesystem::is_regular_file(path, error)) {
            ++dropped.NotFound;
        } else if (IsImageFile(path)) {
            dropped.Images.push_back(path);
        } else {
            ++dropped.NotImages;
        }
    }
    return dropped;
}

std::string SkippedText(const DroppedFiles& pDropped, std::size_t pAlreadyListed) {
    std::string text;
    const auto add = [&text](std::size_t pCount, const char* pWhy) {
        if (pCount > 0) {
            text += (text.empty() ? "" : "; ") + Items(pCount) + pWhy;
        }
    };
    add(pDropped.NotImages, " skipped: not PNG, JPEG or GIF");
    add(pDropped.NotFound, " skipped: not found");
    add(pAlreadyListed, " already in the list");
    return text;
}

std::string AddedText(std::size_t pAdded, const std::string& pSkipped) {
    if (pAdded == 0) {
        return pSkipped;
    }
    const std::string added = std::to_string(pAdded) + (pAdded == 1 ? " image added" : " images added");
    return pSkipped.empty() ? added : added + "; " + pSkipped;
}

}  // namespace veldrin
