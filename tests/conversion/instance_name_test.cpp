/*
 * Tests two instance-name helpers. FirstWithSameName gives each name the index of the first
 * earlier name equal to it, or kUnique. IsPlainIdentifier is checked against a table whose rows
 * carry the expected answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/instance_name.h"
#include "row_name.h"

namespace veldrin {
namespace {

TEST(FirstWithSameName, PointsLaterNamesAtTheFirstOfTheirKind) {
    const std::vector<std::u16string_view> names = {u"logo", u"icon", u"logo", u"Logo", u"icon", u"logo", u""};
    // Comparison is exact. Both later "logo" point at 0 and the later "icon" points at 1. "Logo"
    // differs in case and stays kUnique, as does the lone empty name.
    EXPECT_EQ(FirstWithSameName(names), (std::vector<std::size_t>{kUnique, kUnique, 0, kUnique, 1, 0, kUnique}));
    EXPECT_TRUE(FirstWithSameName(std::vector<std::u16string_view>{}).empty());
}

struct IdentifierCase {
    const char* Name;
    const char16_t* Identifier;
    bool Plain;
};

void PrintTo(const IdentifierCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class PlainIdentifier : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(PlainIdentifier, AsActionScriptWritesIt) {
    EXPECT_EQ(IsPlainIdentifier(GetParam().Identifier), GetParam().Plain);
}

// A reserved word is refused only in its exact lowercase spelling, so "Class" passes.
INSTANTIATE_TEST_SUITE_P(
    Names, PlainIdentifier,
    ::testing::Values(IdentifierCase{"Word", u"logo", true},
                      IdentifierCase{"UnderscoreFirstDigitLast", u"_logo2", true},
                      IdentifierCase{"DollarFirst", u"$x", true}, IdentifierCase{"Dot", u"logo.final", false},
                      IdentifierCase{"Space", u"two words", false}, IdentifierCase{"DigitFirst", u"2x", false},
                      IdentifierCase{"Empty", u"", false}, IdentifierCase{"ReservedWord", u"class", false},
                      IdentifierCase{"ReservedWordCapitalised", u"Class", true},
                      IdentifierCase{"NonAsciiLetter", u"ic\u00F4ne", true}, IdentifierCase{"Hyphen", u"a-b", false}),
    test::RowName());

}  // namespace
}  // namespace veldrin
