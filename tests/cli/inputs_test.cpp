// Where images come from (files, folders, lists with names) and the
// warnings their names give, with --strict turning them into errors.
#include "cli_fixture.h"
#include "conversion/list_file.h"

namespace veldrin {
namespace {

using namespace veldrin::test;

using NameList = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

class Inputs : public PackFolder {
protected:
    void SetUp() override {
        Image("art/b.PNG");
        Image("art/a.jpg", "jpeg/hopper.jpg");
        Image("art/Y.png");
        Image("art/sub/c.Gif", "gif/transparent.gif");
        Image("art/sub/.hidden/d.jpeg", "jpeg/hopper_gray.jpg");
        Text("art/notes.txt", "not an image");
        Text("art/e.bmp", "BM");
        Image("other/a.png");
        Image("two words.png");
    }
};

// A folder gives its PNG, JPEG and GIF files by extension, any case, from
// every subfolder, in byte order of their paths ('Y' before 'a').
TEST_F(Inputs, FolderGivesItsImagesInPathOrder) {
    const PackRun run = Pack({"-o", "lib.swf", "art"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Names("lib.swf"), (NameList{"Y", "a", "b", "d", "c"}));
    // art/sub/.hidden/d.jpeg sorts before art/sub/c.Gif: '.' is 0x2E.
}

TEST_F(Inputs, PathsAndFoldersKeepTheirOrderAndEachFileIsPackedOnce) {
    const PackRun run = Pack({"-o", "lib.swf", "art/sub", "art/b.PNG", "art", "art/sub/c.Gif"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Names("lib.swf"), (NameList{"d", "c", "b", "Y", "a"}));
}

TEST_F(Inputs, EmptyFolderWarnsAndStrictRefuses) {
    std::filesystem::create_directory(m_dir / "empty");
    const PackRun run = Pack({"-o", "lib.swf", "empty", "art/b.PNG"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "veldrin-pack: warning: empty: the folder holds no PNG, JPEG or GIF file\n");
    const PackRun strict = Pack({"--strict", "-o", "strict.swf", "empty", "art/b.PNG"});
    EXPECT_EQ(strict.Status, 1);
    EXPECT_EQ(strict.Err, "veldrin-pack: error: empty: the folder holds no PNG, JPEG or GIF file\n");
    EXPECT_FALSE(Exists("strict.swf"));
}

struct ListCase {
    const char* Case;
    std::vector<std::string> Args;
    std::string List;  // written to list.txt, and given on standard input
    int Status;
    std::string Err;
    NameList Movie;
};

// Lists: a path or NAME<TAB>PATH per line (or per NUL with -0), relative to
// the working folder; blank lines skipped; a list is read where it is given.
TEST_F(Inputs, ListsWithNames) {
    const ListCase cases[] = {
        {"names", {"-T", "list.txt"}, "logo\tart/a.jpg\nart/b.PNG\n\n", 0, "", {"logo", "b"}},
        {"standard input", {"--files-from", "-"}, "logo\tart/a.jpg\nart/b.PNG\n", 0, "", {"logo", "b"}},
        {"NUL-separated", {"-0", "--files-from=list.txt"}, "art/a.jpg\0x y\tart/b.PNG\0"s, 0, "", {"a", "x y"}},
        {"CRLF", {"-T", "list.txt"}, "art/a.jpg\r\nart/b.PNG\r\n", 0, "", {"a", "b"}},
        {"folder in a list", {"-T", "list.txt"}, "art/sub\n", 0, "", {"d", "c"}},
        {"in place among paths", {"art/Y.png", "-T", "list.txt", "art/b.PNG"}, "art/a.jpg\n", 0, "", {"Y", "a", "b"}},
        {"UTF-8 name", {"-T", "list.txt"}, "caf\xC3\xA9\tart/a.jpg\n", 0, "", {"caf\xC3\xA9"}},
        {"empty name",
         {"-T", "list.txt"},
         "\tart/a.jpg\n",
         0,
         "veldrin-pack: warning: art/a.jpg has an empty instance name\n",
         {""}},
        {"one path, two names",
         {"-T", "list.txt"},
         "one\tart/a.jpg\ntwo\tart/a.jpg\n",
         0,
         "veldrin-pack: warning: list.txt:2: art/a.jpg is given again, as 'two'; it is packed once, as 'one'\n",
         {"one"}},
        {"NUL without -0",
         {"-T", "list.txt"},
         "art/a.jpg\nart/b\0.PNG\n"s,
         1,
         "veldrin-pack: list.txt:2: the line holds a NUL byte (for a NUL-separated list, add -0)\n",
         {}},
        {"named folder",
         {"-T", "list.txt"},
         "pics\tart\n",
         1,
         "veldrin-pack: list.txt:1: art is a folder: only an image can be given a name\n",
         {}},
        {"tab without a path",
         {"-T", "list.txt"},
         "art/a.jpg\nname\t\n",
         1,
         "veldrin-pack: list.txt:2: a name and a tab, but no path\n",
         {}},
        {"byte-order mark",
         {"-T", "list.txt"},
         "\xEF\xBB\xBF"
         "art/a.jpg\nart/b.PNG\n",
         0,
         "",
         {"a", "b"}},
        {"byte-order mark, NUL-separated",
         {"-0", "-T", "list.txt"},
         "\xEF\xBB\xBF"
         "art/a.jpg\0"s,
         0,
         "",
         {"a"}},
        {"paths from the list's folder",
         {"-T", "art/list.txt"},
         "@relative-to-list\t\nb.PNG\nsub/c.Gif\n",
         0,
         "",
         {"b", "c"}},
        {"own encoding", {"-T", "list.txt"}, "@encoding=png\t\nlogo\tart/a.jpg\n", 0, "", {"logo"}},
        {"own encoding for a folder",
         {"-T", "list.txt"},
         "@encoding=png\t\nart/sub\n",
         1,
         "veldrin-pack: list.txt:2: art/sub is a folder: only an image can be given an encoding of its own\n",
         {}},
        {"unknown instruction",
         {"-T", "list.txt"},
         "@include\t\n",
         1,
         "veldrin-pack: list.txt:1: '@include' is no list instruction (@relative-to-list, @encoding=WORD)\n",
         {}},
        {"line longer than any path",
         {"-T", "list.txt"},
         "art/a.jpg\n" + std::string(kMaxListLineBytes + 1, 'x') + "\n",
         1,
         "veldrin-pack: list.txt:2: the line is longer than 8192 bytes, more than any path and name (for a "
         "NUL-separated list, add -0)\n",
         {}},
        {"no such list",
         {"-T", "nolist.txt"},
         "",
         1,
         "veldrin-pack: nolist.txt: cannot read: No such file or directory\n",
         {}},
    };
    for (const ListCase& c : cases) {
        Text("list.txt", c.List);
        Text("art/list.txt", c.List);
        std::filesystem::remove(m_dir / "lib.swf");
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"-o", "lib.swf"});
        const PackRun run = Pack(args, c.List);
        EXPECT_EQ(run.Status, c.Status) << c.Case;
        EXPECT_EQ(run.Err, c.Err) << c.Case;
        if (c.Status == 0) {
            EXPECT_EQ(Names("lib.swf"), c.Movie) << c.Case;
        } else {
            EXPECT_FALSE(Exists("lib.swf")) << c.Case;
        }
    }
}

// A list that never ends is refused before a byte of it is read, and the
// empty path is a usage error like every other empty path.
TEST_F(Inputs, ListsThatAreNoFilesAreRefusedAtOnce) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-T", "/dev/zero"}, std::vector<std::string>{"-0", "-T", "/dev/zero"},
          std::vector<std::string>{"-T", "art"}}) {
        std::vector<std::string> full = args;
        full.insert(full.end(), {"-o", "lib.swf"});
        const PackRun run = Pack(full);
        EXPECT_EQ(run.Status, 1) << args.size();
        EXPECT_EQ(run.Err, "veldrin-pack: " + args.back() +
                               ": not a regular file or a pipe: a list is read from a "
                               "file or a pipe\n");
        EXPECT_FALSE(Exists("lib.swf"));
    }
    const PackRun empty = Pack({"-T", "", "-o", "lib.swf"});
    EXPECT_EQ(empty.Status, 2);
    EXPECT_EQ(empty.Err.substr(0, empty.Err.find('\n')), "veldrin-pack: -T needs a list: an empty path names no file");
}

// A list on standard input cannot say its paths are from its folder: it has none.
TEST_F(Inputs, ListOnStandardInputHasNoFolder) {
    const PackRun run = Pack({"-T", "-", "-o", "lib.swf"}, "@relative-to-list\t\nart/a.jpg\n");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              "veldrin-pack: standard input:1: @relative-to-list, but standard input has no folder: name "
              "the list's file\n");
}

// Two images under one name: both packed, a warning names both files;
// --strict refuses before any image is read (the broken one is not reported)
// and leaves the old movie as it was.
TEST_F(Inputs, DuplicateNamesWarnAndStrictRefusesBeforeReadingAnything) {
    const std::string warning = "other/a.png is named 'a' like art/a.jpg: only the first is reachable by that name\n";
    const PackRun run = Pack({"-o", "lib.swf", "art/a.jpg", "other/a.png"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "veldrin-pack: warning: " + warning);
    EXPECT_EQ(Names("lib.swf"), (NameList{"a", "a"}));

    Text("old.swf", "old");
    Text("broken.png", "not an image");
    const PackRun strict =
        Pack({"--strict", "-o", "old.swf", "--manifest", "m.json", "art/a.jpg", "broken.png", "other/a.png"});
    EXPECT_EQ(strict.Status, 1);
    EXPECT_EQ(strict.Err, "veldrin-pack: error: " + warning);
    EXPECT_EQ(ReadFile(m_dir / "old.swf"), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(Exists("m.json"));
}

// A name ActionScript cannot write plainly is still reachable, so it is only
// noted with --verbose, and only then is it an error under --strict.
TEST_F(Inputs, NamesThatAreNoIdentifiersOnlyWithVerbose) {
    EXPECT_EQ(Pack({"-o", "lib.swf", "two words.png"}).Err, "");
    EXPECT_EQ(Pack({"--strict", "-o", "lib.swf", "two words.png"}).Status, 0);
    const std::string note =
        "two words.png is named 'two words', which is no plain ActionScript identifier: reach it as "
        "lib[\"two words\"]\n";
    const PackRun verbose = Pack({"-v", "-o", "lib.swf", "two words.png"});
    EXPECT_EQ(verbose.Status, 0);
    EXPECT_EQ(verbose.ErrLine() + "\n", "veldrin-pack: warning: " + note);
    EXPECT_NE(verbose.Err.find("veldrin-pack: wrote lib.swf: 1 image, "), std::string::npos) << verbose.Err;
    const PackRun strict = Pack({"--strict", "--verbose", "-o", "strict.swf", "two words.png"});
    EXPECT_EQ(strict.Status, 1);
    EXPECT_EQ(strict.Err, "veldrin-pack: error: " + note);
    EXPECT_FALSE(Exists("strict.swf"));
}

// Control characters in a file name are shown escaped: one warning, one line.
TEST_F(Inputs, WarningsStayOneLine) {
    Image("x\ny.png");
    Image("dir/x\ny.png");
    const PackRun run = Pack({"-o", "lib.swf", "x\ny.png", "dir/x\ny.png"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err,
              "veldrin-pack: warning: dir/x\\ny.png is named 'x\\ny' like x\\ny.png: only the first is "
              "reachable by that name\n");
}

}  // namespace
}  // namespace veldrin
