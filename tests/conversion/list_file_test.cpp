// List files as veldrin-pack -T and the window read them, and as the
// window writes them: the bytes of each case, read whole and a byte at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "conversion/list_file.h"
#include "row_name.h"
#include "temp_dir.h"

namespace veldrin {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// A ListLine cut down to what the rows state. Where is left out, so lines compare without their
// location text. The defaulted == lets EXPECT_EQ compare whole vectors.
struct Expected {
    std::string Path;
    std::optional<std::u16string> Name = std::nullopt;
    std::optional<Encoding> Own = std::nullopt;
    bool operator==(const Expected&) const = default;
};

// Prints the path and whether a name or own encoding is set, so a failing row shows which line
// differs.
void PrintTo(const Expected& pLine, std::ostream* pOut) {
    *pOut << pLine.Path << (pLine.Name ? " named" : "") << (pLine.Own ? " own encoding" : "");
}

// One list to read. If Error is non-empty, the list must be refused with exactly that message and
// Lines is ignored.
struct ReadCase {
    const char* Name;
    std::string Bytes;
    bool Nul = false;
    // Most rows pass {} here, which is an empty optional, not /lists. Only rows that give a path
    // lend @relative-to-list a folder, and fs::path("") is the working folder.
    std::optional<fs::path> Folder = fs::path("/lists");
    std::vector<Expected> Lines = {};
    std::string Error = {};  // the message, when the list is refused
};

void PrintTo(const ReadCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

// Copies each line's native path string, name and own encoding, keeping the order.
std::vector<Expected> Simplified(const std::vector<ListLine>& pLines) {
    std::vector<Expected> lines;
    lines.reserve(pLines.size());
    for (const ListLine& line : pLines) {
        lines.push_back({line.Path.native(), line.Name, line.OwnEncoding});
    }
    return lines;
}

// Feeds the bytes to the incremental parser pPiece bytes at a time. Thirteen bytes in pieces of 3
// go in as 3, 3, 3, 3 and 1, because substr clamps the last piece. Splits then fall inside lines,
// inside a CRLF or inside a UTF-8 sequence, and none of these may change the result.
std::vector<Expected> ReadInPieces(const ReadCase& pCase, std::size_t pPiece) {
    ListParser parser("list.txt", pCase.Folder, pCase.Nul);
    for (std::size_t at = 0; at < pCase.Bytes.size(); at += pPiece) {
        parser.Feed(std::string_view(pCase.Bytes).substr(at, pPiece));
    }
    // Finish is called on an rvalue, so the parser is spent afterwards. Bytes after the last
    // break, as in NoLastLineBreak, can only become a line here.
    return Simplified(std::move(parser).Finish());
}

class ReadList : public ::testing::TestWithParam<ReadCase> {};

// An error row must make ParseList throw Error with exactly the expected message, and the
// byte-at-a-time read must throw too. Its message is not compared. Every other row must give the
// same lines read whole, in 1-byte pieces and in 3-byte pieces.
TEST_P(ReadList, WholeAndByteByByte) {
    const ReadCase& c = GetParam();
    if (!c.Error.empty()) {
        try {
            ParseList(c.Bytes, "list.txt", c.Folder, c.Nul);
            // FAIL returns from the test, so a list that is read ends the case before the
            // piecewise check.
            FAIL() << "the list was read";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.Error);
        }
        EXPECT_THROW(ReadInPieces(c, 1), Error);
        return;
    }
    EXPECT_EQ(Simplified(ParseList(c.Bytes, "list.txt", c.Folder, c.Nul)), c.Lines);
    EXPECT_EQ(ReadInPieces(c, 1), c.Lines);
    EXPECT_EQ(ReadInPieces(c, 3), c.Lines);
}

// Exactly kMaxListLineBytes bytes, the longest line LineAsLongAsAllowed accepts. One byte more, as
// in LineLongerThanAnyPath, is refused with a message naming 8192 bytes.
const std::string kLongPath(kMaxListLineBytes, 'p');

// An instruction is a line starting with @ whose tab has nothing after it. "@home\ta.png" has a
// path and so is a name, while "logo\t" is refused. @relative-to-list acts from its own line on:
// under /lists, a.png becomes /lists/a.png and /pics/c.png stays as written. @encoding holds for
// the next image only. In OwnEncodingForTheNextImageOnly, a.png gets Lossless, b.png none and
// c.png Auto, and a blank line is no image.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReadList,
    ::testing::Values(
        ReadCase{"Paths", "a.png\nb.png\n", false, {}, {{"a.png"}, {"b.png"}}},
        ReadCase{"NameAndPath", "logo\tart/logo.png\n", false, {}, {{"art/logo.png", u"logo"}}},
        ReadCase{"NonAsciiNameAndPath",
                 "caf\xC3\xA9 \xE5\x90\x8D\tpics/\xC3\xA4.png\n",
                 false,
                 {},
                 {{"pics/\xC3\xA4.png", u"caf\u00E9 \u540D"}}},
        ReadCase{"TabsAfterTheFirstBelongToThePath", "n\ta\tb.png\n", false, {}, {{"a\tb.png", u"n"}}},
        ReadCase{"EmptyName", "\ta.png\n", false, {}, {{"a.png", u""}}},
        ReadCase{"CrLf", "a.png\r\nlogo\tb.png\r\n", false, {}, {{"a.png"}, {"b.png", u"logo"}}},
        ReadCase{"EmptyLinesSkipped", "\n\na.png\n\r\n\n", false, {}, {{"a.png"}}},
        ReadCase{"NoLastLineBreak", "a.png\nb.png", false, {}, {{"a.png"}, {"b.png"}}},
        ReadCase{"AbsolutePath", "/pics/a.png\n", false, {}, {{"/pics/a.png"}}},
        ReadCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "a.png\n",
                 false,
                 {},
                 {{"a.png"}}},
        ReadCase{"ByteOrderMarkOnlyAtTheStart",
                 "a.png\n\xEF\xBB\xBF"
                 "b.png\n",
                 false,
                 {},
                 {{"a.png"},
                  {"\xEF\xBB\xBF"
                   "b.png"}}},
        ReadCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", false, {}, {}},
        ReadCase{"RelativeToTheList",
                 "@relative-to-list\t\na.png\nart/b.png\n/pics/c.png\n",
                 false,
                 fs::path("/lists"),
                 {{"/lists/a.png"}, {"/lists/art/b.png"}, {"/pics/c.png"}}},
        ReadCase{
            "RelativeToTheListInTheWorkingFolder", "@relative-to-list\t\na.png\n", false, fs::path(""), {{"a.png"}}},
        ReadCase{"RelativeToTheListFromItsLineOn",
                 "a.png\n@relative-to-list\t\nb.png\n",
                 false,
                 fs::path("sub"),
                 {{"a.png"}, {"sub/b.png"}}},
        ReadCase{"OwnEncodingForTheNextImageOnly",
                 "@encoding=lossless\t\nlogo\ta.png\nb.png\n@encoding=auto\t\r\nc.png\n",
                 false,
                 {},
                 {{"a.png", u"logo", Encoding::Lossless}, {"b.png"}, {"c.png", std::nullopt, Encoding::Auto}}},
        ReadCase{"EveryEncodingWord",
                 "@encoding=jpeg\t\na\n@encoding=lossless\t\nb\n@encoding=png\t\nc\n@encoding=auto\t\nd\n",
                 false,
                 {},
                 {{"a", {}, Encoding::Jpeg},
                  {"b", {}, Encoding::Lossless},
                  {"c", {}, Encoding::Png},
                  {"d", {}, Encoding::Auto}}},
        ReadCase{"NameStartingWithAtIsAName", "@home\ta.png\n", false, {}, {{"a.png", u"@home"}}},
        ReadCase{"NulSeparated", "a\nb.png\0n\tc.png\0\0"s, true, {}, {{"a\nb.png"}, {"c.png", u"n"}}},
        ReadCase{"NulSeparatedKeepsCarriageReturns", "a.png\r\0"s, true, {}, {{"a.png\r"}}},
        ReadCase{"NulSeparatedByteOrderMark",
                 "\xEF\xBB\xBF"
                 "a.png\0"s,
                 true,
                 {},
                 {{"a.png"}}},
        ReadCase{"LineAsLongAsAllowed", kLongPath + "\n", false, {}, {{kLongPath}}},
        ReadCase{"NameAndNoPath", "a.png\nlogo\t\n", false, {}, {}, "list.txt:2: a name and a tab, but no path"},
        ReadCase{"NulInALine",
                 "a.png\nb\0.png\n"s,
                 false,
                 {},
                 {},
                 "list.txt:2: the line holds a NUL byte (for a NUL-separated list, add -0)"},
        ReadCase{"UnknownInstruction",
                 "@include\t\n",
                 false,
                 {},
                 {},
                 "list.txt:1: '@include' is no list instruction (@relative-to-list, @encoding=WORD)"},
        ReadCase{"UnknownEncoding",
                 "@encoding=webp\t\na.png\n",
                 false,
                 {},
                 {},
                 "list.txt:1: 'webp' is no encoding (jpeg, lossless, png or auto)"},
        ReadCase{"EncodingWithNoImageAfterIt",
                 "a.png\n@encoding=png\t\n\n",
                 false,
                 {},
                 {},
                 "list.txt:2: an @encoding line with no image after it"},
        ReadCase{"TwoEncodingsForOneImage",
                 "@encoding=png\t\n@encoding=auto\t\na.png\n",
                 false,
                 {},
                 {},
                 "list.txt:2: a second @encoding line before the image of the first"},
        ReadCase{"RelativeToAListWithoutFolder",
                 "@relative-to-list\t\na.png\n",
                 false,
                 std::nullopt,
                 {},
                 "list.txt:1: @relative-to-list, but list.txt has no folder: name the list's file"},
        ReadCase{"LineLongerThanAnyPath",
                 "a.png\n" + kLongPath + "x\n",
                 false,
                 {},
                 {},
                 "list.txt:2: the line is longer than 8192 bytes, more than any path and name (for a "
                 "NUL-separated list, add -0)"},
        ReadCase{"EndlessLine",
                 std::string(3 * kMaxListLineBytes, 'p'),
                 false,
                 {},
                 {},
                 "list.txt:1: the line is longer than 8192 bytes, more than any path and name (for a "
                 "NUL-separated list, add -0)"},
        ReadCase{"EntryLongerThanAnyPath",
                 kLongPath + "x"s + '\0',
                 true,
                 {},
                 {},
                 "list.txt:1: the entry is longer than 8192 bytes, more than any path and name"}),
    test::RowName());

// Rows WriteList gets with the folder /lists, and the exact text it must give.
struct WriteCase {
    const char* Name;
    std::vector<ListRow> Rows;
    std::string Text;
};

void PrintTo(const WriteCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class WriteListText : public ::testing::TestWithParam<WriteCase> {};

// The text, and read back from the list's folder, the same rows.
TEST_P(WriteListText, AndReadBack) {
    const WriteCase& c = GetParam();
    // Per these rows, @relative-to-list comes first only if some row lies below /lists, and those
    // rows are then written relative. /lists2/a.png stays absolute despite the shared start, since
    // it is not below /lists.
    const std::string text = WriteList(c.Rows, "/lists");
    EXPECT_EQ(text, c.Text);
    // Reading with the same folder must turn the relative paths back into the written absolute
    // ones, so Path, Name and OwnEncoding each match the row.
    const std::vector<ListLine> lines = ParseList(text, "list.txt", fs::path("/lists"), false);
    // ASSERT stops the case here, so the loop never indexes past the shorter vector.
    ASSERT_EQ(lines.size(), c.Rows.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].Path, c.Rows[i].Path) << i;
        EXPECT_EQ(lines[i].Name, c.Rows[i].Name) << i;
        EXPECT_EQ(lines[i].OwnEncoding, c.Rows[i].OwnEncoding) << i;
    }
}

// Each own encoding becomes an @encoding line just before its row, and a row without one gets
// none. A byte order mark is allowed in a later name because a reader drops it only at the very
// start of the text.
INSTANTIATE_TEST_SUITE_P(
    Lists, WriteListText,
    ::testing::Values(
        WriteCase{"Empty", {}, ""}, WriteCase{"OutsideTheFolderAbsolute", {{"/pics/a.png", u"a"}}, "a\t/pics/a.png\n"},
        WriteCase{"BelowTheFolderRelative",
                  {{"/lists/a.png", u"a"}, {"/lists/art/b.png", u"logo"}},
                  "@relative-to-list\t\na\ta.png\nlogo\tart/b.png\n"},
        WriteCase{"SiblingFolderWithTheSameStart", {{"/lists2/a.png", u"a"}}, "a\t/lists2/a.png\n"},
        WriteCase{"BothKinds",
                  {{"/pics/a.png", u"a"}, {"/lists/b.png", u"b"}},
                  "@relative-to-list\t\na\t/pics/a.png\nb\tb.png\n"},
        WriteCase{"OwnEncodings",
                  {{"/pics/a.png", u"a", Encoding::Png}, {"/pics/b.png", u"b"}, {"/pics/c.png", u"c", Encoding::Jpeg}},
                  "@encoding=png\t\na\t/pics/a.png\nb\t/pics/b.png\n@encoding=jpeg\t\nc\t/pics/c.png\n"},
        WriteCase{"NonAsciiName",
                  {{"/pics/\xC3\xA4.png", u"caf\u00E9 \u540D"}},
                  "caf\xC3\xA9 \xE5\x90\x8D\t/pics/\xC3\xA4.png\n"},
        WriteCase{"TabInThePath", {{"/pics/a\tb.png", u"ab"}}, "ab\t/pics/a\tb.png\n"},
        WriteCase{"EmptyName", {{"/pics/a.png", u""}}, "\t/pics/a.png\n"},
        WriteCase{"NameLikeAnInstruction", {{"/pics/a.png", u"@relative-to-list"}}, "@relative-to-list\t/pics/a.png\n"},
        WriteCase{"ByteOrderMarkInALaterName",
                  {{"/pics/a.png", u"a"}, {"/pics/b.png", u"\uFEFFb"}},
                  "a\t/pics/a.png\n\xEF\xBB\xBF"
                  "b\t/pics/b.png\n"}),
    test::RowName());

// A row WriteList must refuse, and the exact message. The message leads with the row's path and
// shows tabs and breaks escaped as \t, \n and \r.
struct UnwritableCase {
    const char* Name;
    ListRow Row;
    std::string Error;
};

void PrintTo(const UnwritableCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class UnwritableRow : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableRow, IsRefusedNamingItsFile) {
    try {
        // The first row is writable, so the refusal must come from the second row.
        WriteList({{"/pics/fine.png", u"fine"}, GetParam().Row}, "/lists");
        FAIL() << "written";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), GetParam().Error);
    }
}

// A tab may sit in a path (TabInThePath) because the reader splits at the first tab only, but a
// tab in a name would move that split. A CR ending a path would be read back as half of a CRLF.
INSTANTIATE_TEST_SUITE_P(
    Lists, UnwritableRow,
    ::testing::Values(
        UnwritableCase{
            "TabInTheName",
            {"/pics/a.png", u"a\tb"},
            "/pics/a.png: a list line cannot hold the instance name 'a\\tb' (it holds a tab, a line break or "
            "a NUL)"},
        UnwritableCase{"LineBreakInTheName",
                       {"/pics/a.png", u"a\nb"},
                       "/pics/a.png: a list line cannot hold the instance name 'a\\nb' (it holds a tab, a line break "
                       "or a NUL)"},
        UnwritableCase{"LineBreakInThePath",
                       {"/pics/a\nb.png", u"a"},
                       "/pics/a\\nb.png: a list line cannot hold a path with a line break"},
        UnwritableCase{"CarriageReturnEndingThePath",
                       {"/pics/a.png\r", u"a"},
                       "/pics/a.png\\r: a list line cannot hold a path with a line break"}),
    test::RowName());

// Written first, U+FEFF would come out as the UTF-8 byte order mark the reader skips, so the name
// would not read back.
TEST(WriteList, FirstNameStartingWithAByteOrderMarkIsRefused) {
    EXPECT_THROW(WriteList({{"/pics/b.png", u"\uFEFFb"}}, "/lists"), Error);
}

// Files: only what ends is read (a device never does), the folder of the
// list's path is where @relative-to-list takes paths from.
TEST(ReadListFile, RefusesWhatIsNoFileOrPipe) {
    // Both separator modes refuse a character device before reading it, as /dev/zero never ends.
    for (const bool nul : {false, true}) {
        try {
            ReadListFile("/dev/zero", nul);
            FAIL() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "/dev/zero: not a regular file or a pipe: a list is read from a file or a pipe");
        }
    }
    const test::TempDir dir;
    // A folder is refused too; only the error type is checked.
    EXPECT_THROW(ReadListFile(dir.Path().native(), false), Error);
    try {
        ReadListFile((dir / "missing.txt").native(), false);
        FAIL() << "read";
    } catch (const Error& e) {
        // A missing file gives "cannot read:" followed by the system's error text.
        EXPECT_EQ(std::string(e.what()), (dir / "missing.txt").native() + ": cannot read: No such file or directory");
    }
}

TEST(ReadListFile, TakesRelativePathsFromTheListsFolder) {
    const test::TempDir dir;
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub/list.txt", std::ios::binary) << "\xEF\xBB\xBFlogo\ta.png\n@relative-to-list\t\nb.png\n";
    const std::vector<ListLine> lines = ReadListFile((dir / "sub/list.txt").native(), false);
    ASSERT_EQ(lines.size(), 2U);
    // Read before the instruction, the path stays as written even though the list has a folder.
    EXPECT_EQ(lines[0].Path, "a.png");
    EXPECT_EQ(lines[0].Name, u"logo");
    // The folder is the one holding the list, dir/sub, not the working folder.
    EXPECT_EQ(lines[1].Path, dir / "sub/b.png");
    // Where is the list's path and the line number with ": ", and the count includes the
    // instruction line.
    EXPECT_EQ(lines[1].Where, (dir / "sub/list.txt").native() + ":3: ");
}

TEST(ReadListFile, ReadsAPipe) {
    const test::TempDir dir;
    const fs::path fifo = dir / "list.fifo";
    // Creates a FIFO the owner may read and write; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO blocks until both ends are open, so the writer needs its own thread. The
    // stream closes at the end of its statement, which gives the reader its end of file.
    std::thread writer([&fifo] { std::ofstream(fifo, std::ios::binary) << "a.png\nb.png\n"; });
    const std::vector<ListLine> lines = ReadListFile(fifo.native(), false);
    // Joined only after the read has taken everything, since the writer cannot finish before a
    // reader opens the pipe.
    writer.join();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1].Path, "b.png");
}

}  // namespace
}  // namespace veldrin
