/*
 * Tests the rules that turn an image's instance name into a class name, check a package name, join
 * a package and a class, and give every image of a list its own sprite and bitmap classes. The
 * parameterized suites label each row by its Name field, through PrintTo and test::RowName. The
 * Assign helper pairs each name with a file in its own folder, so a collision warning has to name
 * both files by their folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/class_names.h"
#include "row_name.h"

namespace veldrin {
namespace {

// One row of the class-name table: InstanceName is the input, Expected the class name it must
// give.
struct ClassNameCase {
    const char* Name;
    const char* InstanceName;  // UTF-8
    const char* Expected;
};

// gtest finds this overload by argument-dependent lookup and prints a failing row by its label
// rather than by its bytes.
void PrintTo(const ClassNameCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class ClassNameRule : public ::testing::TestWithParam<ClassNameCase> {};

TEST_P(ClassNameRule, GivesANameEveryCompilerTakes) {
    // The UTF-8 overload is used here; Utf16AndUtf8GiveTheSame checks that the UTF-16 one agrees.
    EXPECT_EQ(ClassNameOf(std::string_view(GetParam().InstanceName)), GetParam().Expected);
}

// The rows show the rule: spaces, dots, underscores and hyphens split words and are dropped, and
// each word's first letter is raised while inner capitals stay. Non-Latin letters are
// transliterated. An empty result becomes "Image" and a leading digit gets "Image" in front, so
// "09 start" gives "Image09Start". A name equal to a top-level class gets "Image" appended, but
// "strings" is not "String" and stays "Strings".
INSTANTIATE_TEST_SUITE_P(
    Names, ClassNameRule,
    ::testing::Values(ClassNameCase{"OneWord", "logo", "Logo"}, ClassNameCase{"TwoWords", "two words", "TwoWords"},
                      ClassNameCase{"DotsDropped", "v1.2", "V12"},
                      ClassNameCase{"UnderscoreAndHyphen", "btn_play-hover", "BtnPlayHover"},
                      ClassNameCase{"DigitFirst", "09 start", "Image09Start"}, ClassNameCase{"Empty", "", "Image"},
                      ClassNameCase{"OnlySeparators", " -_. ", "Image"},
                      ClassNameCase{"InnerCapitalsKept", "myXMLParser", "MyXMLParser"},
                      ClassNameCase{"AccentsTransliterated", "ic\u00F4ne \u00E9t\u00E9", "IconeEte"},
                      ClassNameCase{"GermanSharpS", "stra\u00DFe", "Strasse"},
                      ClassNameCase{"CyrillicToLatin", "\u043B\u043E\u0433\u043E", "Logo"},
                      ClassNameCase{"JapaneseToLatin", "\u30ED\u30B4", "Rogo"},
                      ClassNameCase{"TopLevelClass", "object", "ObjectImage"},
                      ClassNameCase{"TopLevelClassAsWritten", "Math", "MathImage"},
                      ClassNameCase{"TopLevelClassOfTwoWords", "reg exp", "RegExpImage"},
                      ClassNameCase{"NotQuiteTopLevel", "strings", "Strings"}),
    test::RowName());

TEST(ClassNameRule, Utf16AndUtf8GiveTheSame) {
    EXPECT_EQ(ClassNameOf(std::u16string_view(u"ic\u00F4ne 2")), ClassNameOf(std::string_view("ic\u00F4ne 2")));
    EXPECT_EQ(ClassNameOf(std::u16string_view(u"ic\u00F4ne 2")), "Icone2");
}

struct PackageCase {
    const char* Name;
    const char* Package;
    // An empty BadPart is not null: it asks for an empty part, quoted as "", in the message.
    const char* BadPart;  // null: accepted
};

void PrintTo(const PackageCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class PackageCheck : public ::testing::TestWithParam<PackageCase> {};

TEST_P(PackageCheck, NamesThePartAtFault) {
    const std::optional<std::string> problem = PackageProblem(GetParam().Package);
    if (GetParam().BadPart == nullptr) {
        // The streamed message is built only when the expectation fails, that is when problem
        // holds a value, so the dereference never reads an empty optional.
        EXPECT_FALSE(problem) << *problem;
        return;
    }
    ASSERT_TRUE(problem);
    // The message must quote the offending part in double quotes, so an empty part shows as "".
    EXPECT_NE(problem->find(std::string("\"") + GetParam().BadPart + "\""), std::string::npos) << *problem;
}

// A package may be empty (top level), and each dotted part may hold lower-case ASCII letters,
// digits, underscores and inner capitals. A part fails if it is empty, starts with a capital or a
// digit, has a hyphen, is a reserved word or holds non-ASCII letters.
INSTANTIATE_TEST_SUITE_P(
    Packages, PackageCheck,
    ::testing::Values(PackageCase{"TopLevel", "", nullptr}, PackageCase{"Dotted", "com.example.art", nullptr},
                      PackageCase{"DigitsAndUnderscore", "art_2.x9", nullptr},
                      PackageCase{"InnerCapital", "com.myArt", nullptr},
                      PackageCase{"UpperCaseFirst", "com.Example", "Example"}, PackageCase{"EmptyPart", "com..art", ""},
                      PackageCase{"TrailingDot", "com.", ""}, PackageCase{"Hyphen", "com.my-art", "my-art"},
                      PackageCase{"DigitFirst", "com.2d", "2d"}, PackageCase{"ReservedWord", "com.class.art", "class"},
                      PackageCase{"NonAscii", "com.\u00E9t\u00E9", "\u00E9t\u00E9"}),
    test::RowName());

TEST(QualifiedClassName, DotsOnlyInsideAPackage) {
    // With no package there is no leading dot.
    EXPECT_EQ(QualifiedClassName("", "Logo"), "Logo");
    EXPECT_EQ(QualifiedClassName("com.example.art", "Logo"), "com.example.art.Logo");
}

// Every file is named file.png but sits in its own folder dirN, so warnings can only tell images
// apart by their folders.
ClassAssignment Assign(const std::vector<std::u16string>& pNames, std::string_view pPackage = "") {
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < pNames.size(); ++i) {
        files.emplace_back("dir" + std::to_string(i) + "/file.png");
    }
    return AssignClassNames(pNames, files, pPackage);
}

TEST(AssignClassNames, DistinctNamesKeepTheirClasses) {
    const ClassAssignment a = Assign({u"logo", u"two words"}, "com.example.art");
    ASSERT_EQ(a.Classes.size(), 2u);
    EXPECT_EQ(a.Classes[0].Sprite, "com.example.art.Logo");
    EXPECT_EQ(a.Classes[0].Bitmap, "com.example.art.LogoBitmapData");
    EXPECT_EQ(a.Classes[1].Sprite, "com.example.art.TwoWords");
    EXPECT_TRUE(a.Warnings.empty());
    EXPECT_FALSE(a.FirstCollision);
}

// "logo", "Logo" and "logo." all give Logo. The second becomes Logo2 and the third Logo3, and then
// "logo2" finds Logo2 taken and becomes Logo22. That is three warnings, and FirstCollision is
// index 1, the first renamed image.
TEST(AssignClassNames, LaterCollisionsAreNumberedAndNameBothFiles) {
    const ClassAssignment a = Assign({u"logo", u"Logo", u"logo.", u"logo2"});
    ASSERT_EQ(a.Classes.size(), 4u);
    EXPECT_EQ(a.Classes[0].Sprite, "Logo");
    EXPECT_EQ(a.Classes[1].Sprite, "Logo2");
    EXPECT_EQ(a.Classes[1].Bitmap, "Logo2BitmapData");
    EXPECT_EQ(a.Classes[2].Sprite, "Logo3");
    EXPECT_EQ(a.Classes[3].Sprite, "Logo22");  // "Logo2" went to the second image
    ASSERT_EQ(a.Warnings.size(), 3u);
    EXPECT_EQ(a.Warnings[0], "dir1/file.png: class Logo is already dir0/file.png's; this image's class is Logo2");
    EXPECT_NE(a.Warnings[2].find("class Logo2 is already dir1/file.png's"), std::string::npos) << a.Warnings[2];
    EXPECT_EQ(a.FirstCollision, 1u);
}

// Sprite and bitmap classes share one set of names.
TEST(AssignClassNames, ASpriteClassMayNotTakeABitmapClass) {
    // "logo bitmap data" would be the first image's bitmap class.
    const ClassAssignment a = Assign({u"logo", u"logo bitmap data"});
    // "logo bitmap data" gives LogoBitmapData, which is already the first image's bitmap class, so
    // it is numbered.
    EXPECT_EQ(a.Classes[1].Sprite, "LogoBitmapData2");
    EXPECT_EQ(a.Warnings.size(), 1u);
    // ...nor one whose bitmap class is taken: "Logo" after "LogoBitmapData".
    const ClassAssignment b = Assign({u"logo bitmap data", u"logo"});
    // Here the second Logo would bring the bitmap class LogoBitmapData, which is the first image's
    // sprite, so the sprite is numbered instead.
    EXPECT_EQ(b.Classes[1].Sprite, "Logo2");
}

}  // namespace
}  // namespace veldrin
