/*
 * Tests the per-file helpers: the instance name derived from a path, the extension and whether it
 * names an accepted image type, and what a ResourceItem reads from its file when it is built.
 */
#include "ui/model/resource_item.h"

#include <gtest/gtest.h>

#include <string>

#include "row_name.h"
#include "temp_dir.h"

namespace veldrin {
namespace {

using test::RowName;
using test::TempDir;

// A table row: a path and the instance name expected from it.
struct NameCase {
    const char* Name;
    const char* Path;
    std::u16string Expected;
};

void PrintTo(const NameCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class InstanceNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(InstanceNameTest, DerivedFromTheFileNamePart) {
    // The path is printed on failure, since the row name alone does not show its escaped bytes.
    EXPECT_EQ(DeriveInstanceName(GetParam().Path), GetParam().Expected) << GetParam().Path;
}

// Both separators count on any platform, only the last dot of the last part ends the name, a dot
// in a folder is ignored, a drive prefix without a separator is dropped, and an invalid UTF-8 byte
// becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(Paths, InstanceNameTest,
                         testing::Values(NameCase{"WindowsPathInnerDotKept", "C:\\pics\\logo.final.png", u"logo.final"},
                                         NameCase{"WindowsPathNoExtension", "C:\\pics\\README", u"README"},
                                         NameCase{"WindowsPathOnlyExtension", "C:\\pics\\.png", u""},
                                         NameCase{"UnixPath", "/home/ann/photo.jpg", u"photo"},
                                         NameCase{"DotInFolderNotFile", "/home/ann.v2/photo", u"photo"},
                                         NameCase{"DriveRelative", "D:logo.gif", u"logo"},
                                         NameCase{"MixedSeparators", "mixed/dir\\name.png", u"name"},
                                         NameCase{"LastExtensionOnly", "archive.tar.gz", u"archive.tar"},
                                         NameCase{"TrailingDot", "trailing.", u"trailing"},
                                         NameCase{"Utf8Letters", "/pics/\xE5\x90\x8D\xE5\x89\x8D.png", u"\u540D\u524D"},
                                         NameCase{"InvalidUtf8Replaced", "/pics/bad\xFF.png", u"bad\uFFFD"},
                                         NameCase{"FolderOnly", "/pics/", u""}),
                         RowName());

// A table row: a path, the extension ExtensionOf should return with its letters as written, and
// whether that extension is accepted.
struct ExtensionCase {
    const char* Name;
    const char* Path;
    const char* Extension;
    bool Taken;
};

void PrintTo(const ExtensionCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class ImageExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ImageExtensionTest, PngJpegAndGifInAnyLetterCase) {
    const ExtensionCase& c = GetParam();
    // ExtensionOf keeps the letter case while IsImageExtension ignores it, so both checks are
    // needed for each row.
    EXPECT_EQ(ExtensionOf(c.Path), c.Extension) << c.Path;
    EXPECT_EQ(IsImageExtension(ExtensionOf(c.Path)), c.Taken) << c.Path;
}

// Only png, jpg, jpeg and gif pass; near misses such as jpe and pngx fail, a trailing dot gives no
// extension, and a lone ".png" name counts as its own extension, unlike std::filesystem, which
// gives a leading-dot name none.
INSTANTIATE_TEST_SUITE_P(Paths, ImageExtensionTest,
                         testing::Values(ExtensionCase{"LowerJpg", "/a/photo.jpg", ".jpg", true},
                                         ExtensionCase{"UpperJpg", "/a/photo.JPG", ".JPG", true},
                                         ExtensionCase{"LowerPng", "/a/photo.png", ".png", true},
                                         ExtensionCase{"UpperPng", "/a/photo.PNG", ".PNG", true},
                                         ExtensionCase{"LowerGif", "/a/photo.gif", ".gif", true},
                                         ExtensionCase{"UpperGif", "/a/photo.GIF", ".GIF", true},
                                         ExtensionCase{"CapitalJpg", "/a/photo.Jpg", ".Jpg", true},
                                         ExtensionCase{"CapitalPng", "/a/logo.Png", ".Png", true},
                                         ExtensionCase{"LowerJpeg", "/a/photo.jpeg", ".jpeg", true},
                                         ExtensionCase{"UpperJpeg", "/a/photo.JPEG", ".JPEG", true},
                                         ExtensionCase{"MixedJpeg", "/a/photo.JpEg", ".JpEg", true},
                                         ExtensionCase{"MixedGif", "/a/anim.gIF", ".gIF", true},
                                         ExtensionCase{"Swf", "/a/movie.swf", ".swf", false},
                                         ExtensionCase{"TxtAfterPng", "/a/photo.png.txt", ".txt", false},
                                         ExtensionCase{"Jpe", "/a/photo.jpe", ".jpe", false},
                                         ExtensionCase{"PngWithMore", "/a/photo.pngx", ".pngx", false},
                                         ExtensionCase{"DotWithNothingAfter", "/a/photo.", "", false},
                                         ExtensionCase{"NoDot", "/a/photo", "", false},
                                         ExtensionCase{"DotInFolderOnly", "/a.png/photo", "", false},
                                         ExtensionCase{"DotPngIsItsExtension", "/a/.png", ".png", true}),
                         RowName());

TEST(ResourceItemTest, KeepsThePathAndReadsTheSizeInKilobytes) {
    TempDir dir;
    // File creates the folder "sub", so "sub/../pic.v1.png" exists; its 1536 bytes are 1536 / 1024
    // = 1.5 KB.
    const auto path = dir.File("sub/../pic.v1.png", 1536);
    const ResourceItem item(path);
    EXPECT_EQ(item.FileName().native(), path.native());  // not normalised
    // Only the last extension goes, so the inner ".v1" stays in the name.
    EXPECT_EQ(item.InstanceName(), u"pic.v1");
    EXPECT_FLOAT_EQ(item.FileSize(), 1.5f);
    EXPECT_TRUE(item.WorkFileName().empty());
    EXPECT_GE(item.Index(), 0);
    EXPECT_LT(item.Index(), 2147483647);
}

TEST(ResourceItemTest, SizeIsTakenOnceAtCreation) {
    TempDir dir;
    const auto path = dir.File("grow.png", 1024);
    const ResourceItem item(path);
    // Rewriting the file with 4096 bytes after construction still leaves the item at 1024 / 1024 =
    // 1.0 KB.
    dir.File("grow.png", 4096);
    EXPECT_FLOAT_EQ(item.FileSize(), 1.0f);
}

TEST(ResourceItemTest, MissingFileFailsWithTheFileSystemError) {
    TempDir dir;
    // A missing file makes construction throw std::filesystem::filesystem_error, so no item exists
    // for it.
    EXPECT_THROW(ResourceItem(dir.Path() / "missing.png"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace veldrin
