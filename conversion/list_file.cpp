/*
 * Reads and writes image lists. Each entry sits on its own line (or between NULs with -0) and is a
 * path or a name, a tab and a path; '@' lines ending in a tab set relative paths or the next
 * image's encoding. ReadListFile checks what kind of file the source is, then streams it through
 * ListParser in 64 KiB reads. Feed joins lines that straddle reads, TakeLine parses each line, and
 * Finish takes a last unterminated line and returns the entries. WriteList does the reverse, and
 * SaveListFile stores its text through WriteOutputFile.
 */
#include "conversion/list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

#include "base/error.h"
#include "base/escape.h"
#include "base/utf.h"
#include "packer/output_file.h"

namespace veldrin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRelativeToList = "@relative-to-list";
constexpr std::string_view kEncodingPrefix = "@encoding=";

// Closes the list's descriptor on every way out; standard input stays open.
class ListDescriptor {
public:
    // The descriptor is not owned for standard input, so the destructor leaves it open; a negative
    // descriptor is never closed.
    explicit ListDescriptor(int pFd, bool pOwned) : m_fd(pFd), m_bOwned(pOwned) {}
    ~ListDescriptor() {
        if (m_bOwned && m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // Copying is deleted so an owned descriptor is closed exactly once.
    ListDescriptor(const ListDescriptor&) = delete;
    ListDescriptor& operator=(const ListDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
    bool m_bOwned;
};

// A list that never ends (a device such as /dev/zero) would be read for ever:
// only what has an end, or a writer who ends it, is read. A terminal is
// taken on standard input, where a user may type a list.
bool IsReadableKind(const struct stat& pStat, bool pStdin) {
    // Regular files, FIFOs and sockets all reach an end or a writer who closes them. A character
    // device is accepted only on standard input when that is a terminal.
    if (S_ISREG(pStat.st_mode) || S_ISFIFO(pStat.st_mode) || S_ISSOCK(pStat.st_mode)) {
        return true;
    }
    return pStdin && S_ISCHR(pStat.st_mode) && ::isatty(STDIN_FILENO) != 0;
}

[[noreturn]] void ThrowNotAList(const std::string& pLabel) {
    throw Error(pLabel + ": not a regular file or a pipe: a list is read from a file or a pipe");
}

[[noreturn]] void ThrowCannotRead(const std::string& pLabel, int pErrno) {
    throw Error(pLabel + ": cannot read: " + std::strerror(pErrno));
}

int OpenList(const std::string& pList, const std::string& pLabel) {
    // The path is stat'ed before it is opened, so a device is refused without being opened at all.
    struct stat before {};
    if (::stat(pList.c_str(), &before) != 0) {
        ThrowCannotRead(pLabel, errno);
    }
    if (!IsReadableKind(before, false)) {
        ThrowNotAList(pLabel);  // before it is opened: opening a device may do something
    }
    // O_CLOEXEC keeps the list's descriptor out of any child process.
    const int fd = ::open(pList.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ThrowCannotRead(pLabel, errno);
    }
    return fd;
}

void ReadAll(int pFd, const std::string& pLabel, ListParser& pParser) {
    // A line may span two reads, since Feed keeps the unfinished tail in m_strPending.
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(pFd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried; any other failure throws with strerror's
        // text.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowCannotRead(pLabel, errno);
        }
        if (got == 0) {
            return;
        }
        pParser.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}

}  // namespace

ListParser::ListParser(std::string pLabel, std::optional<fs::path> pFolder, bool pNulSeparated)
    : m_strLabel(std::move(pLabel)), m_folder(std::move(pFolder)), m_bNul(pNulSeparated) {}

void ListParser::Feed(std::string_view pBytes) {
    const char separator = m_bNul ? '\0' : '\n';
    while (!pBytes.empty()) {
        const std::size_t end = pBytes.find(separator);
        const std::string_view piece = pBytes.substr(0, end);
        // The pending tail and the new piece are counted before they are joined, so an overlong
        // line is refused even when it arrives over several reads. The line has not been counted
        // yet, hence m_iLine + 1.
        if (m_strPending.size() + piece.size() > kMaxListLineBytes) {
            throw Error(m_strLabel + ":" + std::to_string(m_iLine + 1) + ": the " + (m_bNul ? "entry" : "line") +
                        " is longer than " + std::to_string(kMaxListLineBytes) + " bytes, more than any path and name" +
                        (m_bNul ? "" : " (for a NUL-separated list, add -0)"));
        }
        m_strPending.append(piece);
        if (end == std::string_view::npos) {
            return;
        }
        // The string is cleared after the move because a moved-from string is valid but has
        // unspecified contents.
        TakeLine(std::move(m_strPending));
        m_strPending.clear();
        // end + 1 also drops the separator itself.
        pBytes.remove_prefix(end + 1);
    }
}

std::vector<ListLine> ListParser::Finish() && {
    // A last line without a trailing separator is still taken; an empty tail adds nothing.
    if (!m_strPending.empty()) {
        TakeLine(std::move(m_strPending));
    }
    // An @encoding line left pending at the end never reached an image, so the error cites where
    // that line was.
    if (m_nextEncoding) {
        throw Error(m_strEncodingWhere + "an @encoding line with no image after it");
    }
    return std::move(m_lines);
}

// "PATH", "NAME<TAB>PATH" or "@...<TAB>"; empty lines are skipped.
void ListParser::TakeLine(std::string pLine) {
    ++m_iLine;
    if (m_iLine == 1 && pLine.starts_with(kByteOrderMark)) {
        pLine.erase(0, kByteOrderMark.size());  // invisible, and no path starts with it
    }
    // This applies only in newline mode; in a NUL-separated list a trailing '\r' stays part of the
    // path.
    if (!m_bNul && pLine.ends_with('\r')) {
        pLine.pop_back();  // a list written on Windows
    }
    if (pLine.empty()) {
        return;
    }
    const std::string where = m_strLabel + ":" + std::to_string(m_iLine) + ": ";
    if (pLine.find('\0') != std::string::npos) {
        throw Error(where + "the line holds a NUL byte (for a NUL-separated list, add -0)");
    }
    const std::size_t tab = pLine.find('\t');
    ListLine line;
    line.Where = where;
    // A tab as the last byte marks a directive such as "@relative-to-list\t" when the line starts
    // with '@'. On any other line it is a name with no path.
    if (tab != std::string::npos && tab + 1 == pLine.size()) {
        if (pLine.starts_with('@')) {
            TakeDirective(std::string_view(pLine).substr(0, tab), where);
            return;
        }
        throw Error(where + "a name and a tab, but no path");
    }
    // Only the first tab splits the line: "logo\tpics/a\tb.png" gives the name "logo" and the path
    // "pics/a\tb.png". A line with no tab leaves Name empty.
    if (tab != std::string::npos) {
        line.Name = Utf16FromUtf8(std::string_view(pLine).substr(0, tab));
        pLine.erase(0, tab + 1);
    }
    // m_bRelativeToList is set only after TakeDirective has checked m_folder, and it affects only
    // the lines after the directive. By std::filesystem's / rule, an absolute path on the line
    // replaces the folder.
    line.Path = m_bRelativeToList ? *m_folder / pLine : fs::path(pLine);
    // exchange hands the pending encoding to this image and clears it, so an @encoding line
    // applies to exactly one image.
    line.OwnEncoding = std::exchange(m_nextEncoding, std::nullopt);
    m_lines.push_back(std::move(line));
}

void ListParser::TakeDirective(std::string_view pDirective, const std::string& pWhere) {
    if (pDirective == kRelativeToList) {
        if (!m_folder) {
            throw Error(pWhere + "@relative-to-list, but " + m_strLabel + " has no folder: name the list's file");
        }
        m_bRelativeToList = true;
        return;
    }
    if (!pDirective.starts_with(kEncodingPrefix)) {
        throw Error(pWhere + "'" + EscapeControlCharacters(pDirective) +
                    "' is no list instruction (@relative-to-list, @encoding=WORD)");
    }
    const std::string_view word = pDirective.substr(kEncodingPrefix.size());
    const std::optional<Encoding> encoding = EncodingFromKey(word);
    if (!encoding) {
        throw Error(pWhere + "'" + EscapeControlCharacters(word) + "' is no encoding (jpeg, lossless, png or auto)");
    }
    // A second @encoding before any image is refused rather than replacing the first.
    if (m_nextEncoding) {
        throw Error(pWhere + "a second @encoding line before the image of the first");
    }
    m_nextEncoding = encoding;
    // The location is kept so that Finish can point at an @encoding line that is never used.
    m_strEncodingWhere = pWhere;
}

std::vector<ListLine> ReadListFile(const std::string& pList, bool pNulSeparated) {
    const bool fromStdin = pList == "-";
    // The label escapes control characters so that a strange path cannot garble the messages that
    // name it.
    const std::string label = fromStdin ? "standard input" : EscapeControlCharacters(pList);
    const ListDescriptor fd(fromStdin ? STDIN_FILENO : OpenList(pList, label), !fromStdin);
    struct stat opened {};
    // The kind is checked again on the open descriptor: the path may have been replaced between
    // stat and open, and standard input was never stat'ed.
    if (::fstat(fd.Get(), &opened) != 0) {
        ThrowCannotRead(label, errno);
    }
    if (!IsReadableKind(opened, fromStdin)) {
        ThrowNotAList(label);  // replaced after it was looked at, or standard input
    }
    // For a bare name such as "list.txt" the folder is an empty path, so @relative-to-list then
    // resolves paths from the current directory.
    ListParser parser(label, fromStdin ? std::nullopt : std::optional<fs::path>(fs::path(pList).parent_path()),
                      pNulSeparated);
    ReadAll(fd.Get(), label, parser);
    return std::move(parser).Finish();
}

std::vector<ListLine> ParseList(std::string_view pBytes, const std::string& pLabel,
                                const std::optional<fs::path>& pFolder, bool pNulSeparated) {
    // The same parser is used on bytes already in memory, fed in one piece.
    ListParser parser(pLabel, pFolder, pNulSeparated);
    parser.Feed(pBytes);
    return std::move(parser).Finish();
}

namespace {

// The path as the list holds it: relative when it lies below the list's
// folder (pRelative tells), else absolute.
std::string ListedPath(const fs::path& pPath, const fs::path& pListFolder, bool& pRelative) {
    const fs::path path = fs::absolute(pPath);
    const fs::path relative = path.lexically_normal().lexically_relative(pListFolder.lexically_normal());
    // A path counts as relative only when the folder is non-empty, the path lies below it and is
    // not the folder itself. With the folder "/art", "/art/pics/a.png" gives "pics/a.png", while
    // "/other/a.png" stays absolute.
    pRelative = !pListFolder.empty() && !relative.empty() && *relative.begin() != ".." && relative != ".";
    return pRelative ? relative.native() : path.native();
}

void CheckRow(const ListRow& pRow, const std::string& pPath) {
    const std::string name = Utf8FromUtf16(pRow.Name);
    const std::string file = EscapeControlCharacters(pRow.Path.native());
    // Read back, a line break would split the entry, and a trailing '\r' would be stripped as a
    // Windows line ending.
    if (pPath.find('\n') != std::string::npos || pPath.ends_with('\r')) {
        throw Error(file + ": a list line cannot hold a path with a line break");
    }
    // The explicit length of 3 puts the NUL into the set. A tab would split the name from its
    // path.
    if (name.find_first_of(std::string_view("\t\n\0", 3)) != std::string::npos) {
        throw Error(file + ": a list line cannot hold the instance name '" + EscapeControlCharacters(name) +
                    "' (it holds a tab, a line break or a NUL)");
    }
}

}  // namespace

std::string WriteList(const std::vector<ListRow>& pRows, const fs::path& pListFolder) {
    std::string body;
    bool relative = false;
    for (const ListRow& row : pRows) {
        bool below = false;
        const std::string path = ListedPath(row.Path, pListFolder, below);
        CheckRow(row, path);
        relative |= below;
        // The encoding is written as "@encoding=KEY\t" just before its image, which is the form
        // TakeDirective reads back.
        if (row.OwnEncoding) {
            body += std::string(kEncodingPrefix) + std::string(EncodingKey(*row.OwnEncoding)) + "\t\n";
        }
        // Every row carries a tab, even with an empty name; reading back, a tab at position 0
        // gives an empty name.
        body += Utf8FromUtf16(row.Name) + "\t" + path + "\n";
    }
    // The body can start with the mark only when the first name starts with U+FEFF. With the
    // relative header in front, the list starts with '@' instead and the mark survives.
    if (!relative && body.starts_with(kByteOrderMark)) {
        // Read back, the mark would be taken for the list's and dropped.
        throw Error(EscapeControlCharacters(pRows.front().Path.native()) +
                    ": a list cannot start with an instance name that starts with U+FEFF");
    }
    // One header before all rows is enough, since the directive holds for every line after it.
    return relative ? std::string(kRelativeToList) + "\t\n" + body : body;
}

void SaveListFile(const std::vector<ListRow>& pRows, const std::filesystem::path& pListFile) {
    const std::string text = WriteList(pRows, pListFile.parent_path());
    WriteOutputFile(pListFile, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace veldrin
