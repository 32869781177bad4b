#include "ui/model/resource_item.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace veldrin {
namespace {

using test::TempDir;

struct NameCase {
    const char* Path;
    std::u16string Expected;
};

class InstanceNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(InstanceNameTest, DerivedFromTheFileNamePart) {
    EXPECT_EQ(DeriveInstanceName(GetParam().Path), GetParam().Expected) << GetParam().Path;
}

INSTANTIATE_TEST_SUITE_P(Paths, InstanceNameTest,
                         testing::Values(NameCase{"C:\\pics\\logo.final.png", u"logo.final"},
                                         NameCase{"C:\\pics\\README", u"README"}, NameCase{"C:\\pics\\.png", u""},
                                         NameCase{"/home/ann/photo.jpg", u"photo"},
                                         NameCase{"/home/ann.v2/photo", u"photo"}, NameCase{"D:logo.gif", u"logo"},
                                         NameCase{"mixed/dir\\name.png", u"name"},
                                         NameCase{"archive.tar.gz", u"archive.tar"}, NameCase{"trailing.", u"trailing"},
                                         NameCase{"/pics/\xE5\x90\x8D\xE5\x89\x8D.png", u"\u540D\u524D"},
                                         NameCase{"/pics/bad\xFF.png", u"bad\uFFFD"}, NameCase{"/pics/", u""}));

struct ExtensionCase {
    const char* Path;
    const char* Extension;
    bool Taken;
};

class ImageExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ImageExtensionTest, PngJpegAndGifInAnyLetterCase) {
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(ExtensionOf(c.Path), c.Extension) << c.Path;
    EXPECT_EQ(IsImageExtension(ExtensionOf(c.Path)), c.Taken) << c.Path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ImageExtensionTest,
    testing::Values(ExtensionCase{"/a/photo.jpg", ".jpg", true}, ExtensionCase{"/a/photo.JPG", ".JPG", true},
                    ExtensionCase{"/a/photo.png", ".png", true}, ExtensionCase{"/a/photo.PNG", ".PNG", true},
                    ExtensionCase{"/a/photo.gif", ".gif", true}, ExtensionCase{"/a/photo.GIF", ".GIF", true},
                    ExtensionCase{"/a/photo.Jpg", ".Jpg", true}, ExtensionCase{"/a/logo.Png", ".Png", true},
                    ExtensionCase{"/a/photo.jpeg", ".jpeg", true}, ExtensionCase{"/a/photo.JPEG", ".JPEG", true},
                    ExtensionCase{"/a/photo.JpEg", ".JpEg", true}, ExtensionCase{"/a/anim.gIF", ".gIF", true},
                    ExtensionCase{"/a/movie.swf", ".swf", false}, ExtensionCase{"/a/photo.png.txt", ".txt", false},
                    ExtensionCase{"/a/photo.jpe", ".jpe", false}, ExtensionCase{"/a/photo.pngx", ".pngx", false},
                    ExtensionCase{"/a/photo.", "", false}, ExtensionCase{"/a/photo", "", false},
                    ExtensionCase{"/a.png/photo", "", false}, ExtensionCase{"/a/.png", ".png", true}));

TEST(ResourceItemTest, KeepsThePathAndReadsTheSizeInKilobytes) {
    TempDir dir;
    const auto path = dir.File("sub/../pic.v1.png", 1536);
    const ResourceItem item(path);
    EXPECT_EQ(item.FileName().native(), path.native());  // not normalised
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
    dir.File("grow.png", 4096);
    EXPECT_FLOAT_EQ(item.FileSize(), 1.0f);
}

TEST(ResourceItemTest, MissingFileFailsWithTheFileSystemError) {
    TempDir dir;
    EXPECT_THROW(ResourceItem(dir.Path() / "missing.png"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace veldrin
