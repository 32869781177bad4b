/*
 * Tests the gathering of dropped paths into image files and skip counts, and the two status texts
 * built from those counts. The folders walked are built fresh in a TempDir for each test.
 */
#include "ui/model/dropped_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "row_name.h"
#include "temp_dir.h"

namespace veldrin {
namespace {

using test::RowName;
using test::TempDir;

// Turns results into paths relative to the temporary folder, so the expectations do not depend on
// its random name.
std::vector<std::string> Relative(const std::vector<std::filesystem::path>& pPaths, const TempDir& pDir) {
    std::vector<std::string> names;
    names.reserve(pPaths.size());
    for (const auto& path : pPaths) {
        names.push_back(path.lexically_relative(pDir.Path()).string());
    }
    return names;
}

TEST(CollectDroppedFiles, FilesInTheirOrderFoldersRecursivelyInPathOrder) {
    TempDir dir;
    for (const char* name : {"z.PNG", "set/b.gif", "set/a/c.Jpeg", "set/a/notes.txt", "set/a b/d.jpg",
                             "set/.hidden.png", "set/movie.swf", "last.jpg", "readme"}) {
        dir.File(name, 1);
    }
    std::filesystem::create_directories(dir / "set/empty");
    const DroppedFiles dropped =
        CollectDroppedFiles({dir / "z.PNG", dir / "set", dir / "missing.png", dir / "readme", dir / "last.jpg", ""});
    // Folder contents come in path order, so "set/.hidden.png" precedes "set/a/c.Jpeg" and "set/a
    // b" follows "set/a"; upper- and mixed-case extensions count as images, and the empty folder
    // adds nothing.
    EXPECT_EQ(Relative(dropped.Images, dir), (std::vector<std::string>{"z.PNG", "set/.hidden.png", "set/a/c.Jpeg",
                                                                       "set/a b/d.jpg", "set/b.gif", "last.jpg"}));
    EXPECT_EQ(dropped.NotImages, 3u) << "notes.txt, movie.swf and readme";
    EXPECT_EQ(dropped.NotFound, 2u) << "missing.png and the empty path";
}

TEST(CollectDroppedFiles, FolderLinksAreNotFollowed) {
    TempDir dir;
    dir.File("set/a.png", 1);
    // This folder link points back at its own parent, so following it would loop; the expected
    // list has nothing under "loop", while the link to a file is kept under its own name.
    std::filesystem::create_directory_symlink(dir / "set", dir / "set/loop");
    std::filesystem::create_symlink(dir / "set/a.png", dir / "set/link.png");
    const DroppedFiles dropped = CollectDroppedFiles({dir / "set"});
    EXPECT_EQ(Relative(dropped.Images, dir), (std::vector<std::string>{"set/a.png", "set/link.png"}));
}

struct SkippedCase {
    const char* Name;
    std::size_t NotImages;
    std::size_t NotFound;
    std::size_t Listed;
    const char* Text;
};

void PrintTo(const SkippedCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class SkippedTextTest : public testing::TestWithParam<SkippedCase> {};

TEST_P(SkippedTextTest, SaysHowManyAndWhy) {
    DroppedFiles dropped;
    dropped.NotImages = GetParam().NotImages;
    dropped.NotFound = GetParam().NotFound;
    // Only the two counts are set on the result; the already-listed count goes to SkippedText as
    // its own argument.
    EXPECT_EQ(SkippedText(dropped, GetParam().Listed), GetParam().Text);
}

// Each reason gets its own clause, with "item" for one and "items" for more, joined by "; " in the
// order not an image, not found, already listed; nothing skipped gives the empty string.
INSTANTIATE_TEST_SUITE_P(
    Counts, SkippedTextTest,
    testing::Values(SkippedCase{"NothingSkipped", 0, 0, 0, ""},
                    SkippedCase{"OneNotAnImage", 1, 0, 0, "1 item skipped: not PNG, JPEG or GIF"},
                    SkippedCase{"TwoNotImages", 2, 0, 0, "2 items skipped: not PNG, JPEG or GIF"},
                    SkippedCase{"OneNotFound", 0, 1, 0, "1 item skipped: not found"},
                    SkippedCase{"ThreeAlreadyListed", 0, 0, 3, "3 items already in the list"},
                    SkippedCase{"EveryReason", 2, 1, 1,
                                "2 items skipped: not PNG, JPEG or GIF; 1 item skipped: not found; 1 item already in "
                                "the list"}),
    RowName());

// The added count leads and the skip text follows after "; "; with nothing added the skip text
// stands alone, and with neither the result is empty.
TEST(AddedTextTest, SaysHowManyCameBeforeWhatWasLeftOut) {
    EXPECT_EQ(AddedText(0, ""), "");
    EXPECT_EQ(AddedText(0, "1 item skipped: not found"), "1 item skipped: not found");
    EXPECT_EQ(AddedText(1, ""), "1 image added");
    EXPECT_EQ(AddedText(12, "2 items already in the list"), "12 images added; 2 items already in the list");
}

}  // namespace
}  // namespace veldrin
