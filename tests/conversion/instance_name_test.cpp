#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/instance_name.h"

namespace veldrin {
namespace {

TEST(FirstWithSameName, PointsLaterNamesAtTheFirstOfTheirKind) {
    const std::vector<std::u16string_view> names = {u"logo", u"icon", u"logo", u"Logo", u"icon", u"logo", u""};
    EXPECT_EQ(FirstWithSameName(names), (std::vector<std::size_t>{kUnique, kUnique, 0, kUnique, 1, 0, kUnique}));
    EXPECT_TRUE(FirstWithSameName(std::vector<std::u16string_view>{}).empty());
}

struct IdentifierCase {
    const char16_t* Name;
    bool Plain;
};

class PlainIdentifier : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(PlainIdentifier, AsActionScriptWritesIt) { EXPECT_EQ(IsPlainIdentifier(GetParam().Name), GetParam().Plain); }

INSTANTIATE_TEST_SUITE_P(Names, PlainIdentifier,
                         ::testing::Values(IdentifierCase{u"logo", true}, IdentifierCase{u"_logo2", true},
                                           IdentifierCase{u"$x", true}, IdentifierCase{u"logo.final", false},
                                           IdentifierCase{u"two words", false}, IdentifierCase{u"2x", false},
                                           IdentifierCase{u"", false}, IdentifierCase{u"class", false},
                                           IdentifierCase{u"Class", true}, IdentifierCase{u"ic\u00F4ne", true},
                                           IdentifierCase{u"a-b", false}));

}  // namespace
}  // namespace veldrin
