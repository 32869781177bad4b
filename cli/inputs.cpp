#include "cli/inputs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <span>
#include <unordered_map>

#include "base/error.h"
#include "base/escape.h"
#include "base/utf.h"
#include "conversion/instance_name.h"

namespace veldrin {

namespace fs = std::filesystem;

namespace {

bool HasImageExtension(const fs::path& pPath) {
    std::string extension(ExtensionOf(pPath.filename().string()));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".gif";
}

std::string Quoted(std::u16string_view pName) { return "'" + EscapeControlCharacters(Utf8FromUtf16(pName)) + "'"; }

// The name as an ActionScript string literal.
std::string ScriptString(std::u16string_view pName) {
    std::string literal;
    for (const char c : Utf8FromUtf16(pName)) {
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

    CollectedImages Take() && { return {std::move(m_images), std::move(m_warnings)}; }

private:
    // pWhere: "list.txt:3: " for a list line, empty for an argument.
    void AddPath(const std::string& pPath, std::optional<std::u16string> pName, const std::string& pWhere) {
        std::error_code ignored;
        if (!fs::is_directory(pPath, ignored)) {
            AddImage(pPath, pName ? std::move(*pName) : DeriveInstanceName(pPath), pWhere);
            return;
        }
        if (pName) {
            throw Error(pWhere + EscapeControlCharacters(pPath) + " is a folder: only an image can be given a name");
        }
        const std::vector<fs::path> images = ImagesInFolder(pPath);
        if (images.empty()) {
            m_warnings.push_back(pWhere + EscapeControlCharacters(pPath) +
                                 ": the folder holds no PNG, JPEG or GIF file");
        }
        for (const fs::path& image : images) {
            AddImage(image, DeriveInstanceName(image.string()), pWhere);
        }
    }

    void AddImage(const fs::path& pPath, std::u16string pName, const std::string& pWhere) {
        const auto [known, added] = m_index.emplace(pPath.string(), m_images.size());
        if (added) {
            m_images.push_back({pPath, std::move(pName)});
        } else if (m_images[known->second].Name != pName) {
            m_warnings.push_back(pWhere + EscapeControlCharacters(pPath.string()) + " is given again, as " +
                                 Quoted(pName) + "; it is packed once, as " + Quoted(m_images[known->second].Name));
        }
    }

    void AddList(const std::string& pList) {
        const bool fromStdin = pList == "-";
        const std::string label = fromStdin ? "standard input" : EscapeControlCharacters(pList);
        std::ifstream file;
        if (!fromStdin) {
            file.open(pList, std::ios::binary);
            if (!file) {
                throw Error(label + ": cannot read: " + std::strerror(errno));
            }
        }
        std::istream& in = fromStdin ? std::cin : file;
        std::string line;
        for (std::size_t number = 1; std::getline(in, line, m_bNul ? '\0' : '\n'); ++number) {
            AddLine(line, label + ":" + std::to_string(number) + ": ");
        }
        if (in.bad()) {
            throw Error(label + ": cannot read: " + std::strerror(errno));
        }
    }

    // "PATH", or "NAME<TAB>PATH"; empty lines are skipped.
    void AddLine(std::string pLine, const std::string& pWhere) {
        if (!m_bNul && pLine.ends_with('\r')) {
            pLine.pop_back();  // a list written on Windows
        }
        if (pLine.empty()) {
            return;
        }
        if (pLine.find('\0') != std::string::npos) {
            throw Error(pWhere + "the line holds a NUL byte (for a NUL-separated list, add -0)");
        }
        const std::size_t tab = pLine.find('\t');
        if (tab == std::string::npos) {
            AddPath(pLine, std::nullopt, pWhere);
            return;
        }
        const std::string path = pLine.substr(tab + 1);
        if (path.empty()) {
            throw Error(pWhere + "a name and a tab, but no path");
        }
        AddPath(path, Utf16FromUtf8(std::string_view(pLine).substr(0, tab)), pWhere);
    }

    bool m_bNul;
    std::vector<InputImage> m_images;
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
        for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
             entry.increment(error)) {
            std::error_code ignored;  // a dangling link is no image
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
