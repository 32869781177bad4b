/*
 * Gathers the images a run will pack from its arguments and list files, then checks their instance
 * names. Each argument is a path or a list file, and each list line goes through the same path
 * handling. A folder expands to all PNG, JPEG and GIF files beneath it, in sorted order. Collector
 * keeps the images in first-seen order, with an index by path string to drop repeats.
 * CollectImages feeds it every argument and then moves the result out.
 */
#include "cli/inputs.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <unordered_map>

#include "base/error.h"
#include "base/escape.h"
#include "base/utf.h"
#include "conversion/instance_name.h"
#include "conversion/list_file.h"

namespace veldrin {

namespace fs = std::filesystem;

namespace {

// The extension is lower-cased before the comparison, so "Photo.JPG" and "x.Gif" both count as
// images.
bool HasImageExtension(const fs::path& pPath) {
    std::string extension(ExtensionOf(pPath.filename().string()));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".gif";
}

// Wraps a name in single quotes for warnings and errors, with control characters escaped so they
// cannot disturb the terminal.
std::string Quoted(std::u16string_view pName) { return "'" + EscapeControlCharacters(Utf8FromUtf16(pName)) + "'"; }

// The name as an ActionScript string literal.
std::string ScriptString(std::u16string_view pName) {
    std::string literal;
    for (const char c : Utf8FromUtf16(pName)) {
        // Quote and backslash get a backslash before control escaping, so a name a"b becomes
        // "a\"b" in the printed lib[...] hint.
        literal += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    }
    return "\"" + EscapeControlCharacters(literal) + "\"";  // escapes the language reads back (\n, \x1b, \u2028)
}

class Collector {
public:
    explicit Collector(bool pNulSeparated) : m_bNul(pNulSeparated) {}

    void AddArgument(const InputArgument& pInput) {
        if (pInput.Kind == InputKind::List) {
            AddList(pInput.Text);
        } else {
            AddPath(pInput.Text, std::nullopt, "");
        }
    }

    // Callable only on an expiring collector: it moves the images and warnings out instead of
    // copying them.
    CollectedImages Take() && { return {std::move(m_images), std::move(m_warnings)}; }

private:
    // pWhere: "list.txt:3: " for a list line, empty for an argument.
    void AddPath(const std::string& pPath, std::optional<std::u16string> pName, const std::string& pWhere,
                 std::optional<Encoding> pOwnEncoding = std::nullopt) {
        // A path whose status cannot be read counts as no folder and is taken as an image.
        std::error_code ignored;
        if (!fs::is_directory(pPath, ignored)) {
            AddImage(pPath, pName ? std::move(*pName) : DeriveInstanceName(pPath), pWhere, pOwnEncoding);
            return;
        }
        // A name or an encoding of its own cannot be spread over the many files of a folder, so a
        // list line that gives one for a folder is an error.
        if (pName || pOwnEncoding) {
            throw Error(pWhere + EscapeControlCharacters(pPath) + " is a folder: only an image can be given " +
                        (pName ? "a name" : "an encoding of its own"));
        }
        const std::vector<fs::path> images = ImagesInFolder(pPath);
        // An empty folder warns but does not stop the run.
        if (images.empty()) {
            m_warnings.push_back(pWhere + EscapeControlCharacters(pPath) +
                                 ": the folder holds no PNG, JPEG or GIF file");
        }
        for (const fs::path& image : images) {
            AddImage(image, DeriveInstanceName(image.string()), pWhere);
        }
    }

    void AddImage(const fs::path& pPath, std::u16string pName, const std::string& pWhere,
                  std::optional<Encoding> pOwnEncoding = std::nullopt) {
        // Repeats are found by the path string as given, so "a.png" and "./a.png" stay two
        // entries. The first entry wins. A repeat with the same name is dropped silently, and its
        // own encoding is ignored.
        const auto [known, added] = m_index.emplace(pPath.string(), m_images.size());
        if (added) {
            m_images.push_back({pPath, std::move(pName), pOwnEncoding});
        } else if (m_images[known->second].Name != pName) {
            m_warnings.push_back(pWhere + EscapeControlCharacters(pPath.string()) + " is given again, as " +
                                 Quoted(pName) + "; it is packed once, as " + Quoted(m_images[known->second].Name));
        }
    }

    void AddList(const std::string& pList) {
        for (ListLine& line : ReadListFile(pList, m_bNul)) {
            AddPath(line.Path.native(), std::move(line.Name), line.Where, line.OwnEncoding);
        }
    }

    bool m_bNul;
    std::vector<InputImage> m_images;
    // Maps the path string to the image's position in m_images, for finding repeats.
    std::unordered_map<std::string, std::size_t> m_index;  // path -> position in m_images
    std::vector<std::string> m_warnings;
};

}  // namespace

std::vector<fs::path> ImagesInFolder(const fs::path& pFolder) {
    std::vector<fs::path> images;
    // Folder by folder, so that a folder that cannot be read is the one named.
    std::vector<fs::path> folders = {pFolder};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code error;
        // Iteration stops at the first error, which is then thrown with this folder's name.
        for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
             entry.increment(error)) {
            std::error_code ignored;  // a dangling link is no image
            // Linked folders are not descended into, so a cycle of links cannot loop forever.
            if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
                folders.push_back(entry->path());
            } else if (entry->is_regular_file(ignored) && HasImageExtension(entry->path())) {
                images.push_back(entry->path());
            }
        }
        if (error) {
            throw Error(EscapeControlCharacters(folder.string()) + ": cannot read the folder: " + error.message());
        }
    }
    // Sorting by the native string gives the same order whatever order the file system lists
    // entries in.
    std::sort(images.begin(), images.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    return images;
}

CollectedImages CollectImages(const std::vector<InputArgument>& pInputs, bool pNulSeparated) {
    Collector collector(pNulSeparated);
    for (const InputArgument& input : pInputs) {
        collector.AddArgument(input);
    }
    return std::move(collector).Take();
}

std::vector<std::string> NameWarnings(const std::vector<InputImage>& pImages, bool pVerbose) {
    std::vector<std::u16string_view> names;
    names.reserve(pImages.size());
    for (const InputImage& image : pImages) {
        names.push_back(image.Name);
    }
    const std::vector<std::size_t> first = FirstWithSameName(names);
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < pImages.size(); ++i) {
        const std::string path = EscapeControlCharacters(pImages[i].Path.string());
        // A clash is reported in place of the other checks. Of two empty names, only the first
        // gets the empty-name warning, and the second gets the clash warning.
        if (first[i] != kUnique) {
            warnings.push_back(path + " is named " + Quoted(names[i]) + " like " +
                               EscapeControlCharacters(pImages[first[i]].Path.string()) +
                               ": only the first is reachable by that name");
        } else if (names[i].empty()) {
            warnings.push_back(path + " has an empty instance name");
        } else if (pVerbose && !IsPlainIdentifier(names[i])) {
            warnings.push_back(path + " is named " + Quoted(names[i]) +
                               ", which is no plain ActionScript identifier: reach it as lib[" +
                               ScriptString(names[i]) + "]");
        }
    }
    return warnings;
}

}  // namespace veldrin
