#pragma once

// A list of images as a file, read by veldrin-pack -T and by the window's
// Open List, and written by its Save List: one image (or folder) a line,
// "PATH" or "NAME<TAB>PATH". Two kinds of line that were refused before
// ("@...<TAB>" with nothing after the tab) carry what the window needs on top:
//   @relative-to-list<TAB>   relative paths after it are taken from the list's folder
//   @encoding=WORD<TAB>      the next image's own encoding (jpeg, lossless, png, auto)
// so every list written before means what it meant.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/encoding_options.h"

namespace veldrin {

// No path is longer than this (PATH_MAX), and a name beside it is held to the
// same: a longer line is no list's, and reading stops at once.
inline constexpr std::size_t kMaxListLineBytes = 2 * 4096;

// One line that names an image or a folder.
struct ListLine {
    std::filesystem::path Path;  // as written, or below the list's folder (@relative-to-list)
    std::optional<std::u16string> Name;
    std::optional<Encoding> OwnEncoding;
    std::string Where;  // "list.txt:3: ", for messages about this line
};

// Splits list bytes fed in pieces into lines and reads each; a line longer
// than kMaxListLineBytes, a NUL in a line-separated list, a name without a
// path, an unknown @ line and an @encoding line with no image after it are
// errors naming the list and the line. A UTF-8 byte-order mark at the start
// is skipped, and a carriage return ending a line is dropped.
class ListParser {
public:
    // pLabel: how messages name the list; pFolder: the folder relative paths
    // are taken from after @relative-to-list, none for standard input.
    ListParser(std::string pLabel, std::optional<std::filesystem::path> pFolder, bool pNulSeparated);

    void Feed(std::string_view pBytes);
    std::vector<ListLine> Finish() &&;

private:
    void TakeLine(std::string pLine);
    void TakeDirective(std::string_view pDirective, const std::string& pWhere);

    std::string m_strLabel;
    std::optional<std::filesystem::path> m_folder;
    bool m_bNul;
    bool m_bRelativeToList = false;
    bool m_bStarted = false;  // past a byte-order mark, if any
    std::size_t m_iLine = 0;
    std::string m_strPending;  // the line read so far
    std::optional<Encoding> m_nextEncoding;
    std::string m_strEncodingWhere;
    std::vector<ListLine> m_lines;
};

// Reads the list file pList ("-": standard input), which must be a regular
// file or a pipe (a device such as /dev/zero is refused before it is read).
// Throws Error naming the list (and line).
std::vector<ListLine> ReadListFile(const std::string& pList, bool pNulSeparated);

// The same, from bytes in memory (tests, fuzzing).
std::vector<ListLine> ParseList(std::string_view pBytes, const std::string& pLabel,
                                const std::optional<std::filesystem::path>& pFolder, bool pNulSeparated);

// One row as a list file holds it.
struct ListRow {
    std::filesystem::path Path;
    std::u16string Name;
    std::optional<Encoding> OwnEncoding = std::nullopt;
};

// The list file for pRows, as it is to be saved in the folder pListFolder
// (absolute): a path below that folder is written relative to it (then the
// list starts with @relative-to-list), others as they are; every row with its
// name, and an @encoding line before a row with its own encoding. Throws
// Error for a row no list line can hold (a line break in its path or name, a
// tab or NUL in its name), naming it.
std::string WriteList(const std::vector<ListRow>& pRows, const std::filesystem::path& pListFolder);

// The list written to pListFile by the rule every output of Veldrin follows
// (whole or not at all, into links, the old file kept on failure), its paths
// relative to the list's folder where they can be. Throws veldrin::Error
// naming the file.
void SaveListFile(const std::vector<ListRow>& pRows, const std::filesystem::path& pListFile);

}  // namespace veldrin
