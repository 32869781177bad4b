/*
 * Checks how byte counts and kilobyte values become the short size strings shown in the resource
 * list. It covers four things: a real file's size read back through ResourceItem, the two-decimal
 * rounding on its own, the locale's decimal separator, and the switch from KB to MB. SizeText
 * takes its separator from an explicit locale name when one is given, and from the process
 * environment otherwise. So the environment tests set LANG and LC_* variables around each call.
 */
#include "ui/model/size_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "locale_environment.h"
#include "row_name.h"
#include "temp_dir.h"
#include "ui/model/resource_item.h"

namespace veldrin {
namespace {

using test::RowName;
using test::ScopedLocaleEnvironment;
using test::TempDir;

// One file size in bytes and the text expected for it, always in kilobytes with two decimals. For
// example, 1536 bytes is 1536 / 1024 = 1.5 and shows as "1.50KB".
struct BytesCase {
    std::uintmax_t Bytes;
    const char* Text;
};

// Lets gtest print a failing row as its byte count rather than as the raw bytes of the struct.
void PrintTo(const BytesCase& pCase, std::ostream* pOut) { *pOut << pCase.Bytes << " bytes"; }

class SizeTextFromFileTest : public testing::TestWithParam<BytesCase> {};

TEST_P(SizeTextFromFileTest, ShowsKilobytesWithTwoDecimals) {
    TempDir dir;
    // Writes a real file of the row's size, so the number reaches SizeText the way the list gets
    // it, through ResourceItem::FileSize.
    const ResourceItem item(dir.File("f.png", static_cast<std::size_t>(GetParam().Bytes)));
    EXPECT_EQ(SizeText(item.FileSize(), "en_US"), GetParam().Text) << GetParam().Bytes << " B";
}

// 128 bytes is exactly 0.125 KB and rounds half up to 0.13. 10239 bytes is 9.99902 KB and carries
// to 10.00. 1 and 5 bytes (0.00098 and 0.00488 KB) stay below half a hundredth, so both show 0.00.
INSTANTIATE_TEST_SUITE_P(Files, SizeTextFromFileTest,
                         testing::Values(BytesCase{0, "0.00KB"}, BytesCase{100, "0.10KB"}, BytesCase{128, "0.13KB"},
                                         BytesCase{1536, "1.50KB"}, BytesCase{1, "0.00KB"}, BytesCase{5, "0.00KB"},
                                         BytesCase{1024, "1.00KB"}, BytesCase{10239, "10.00KB"}),
                         [](const testing::TestParamInfo<BytesCase>& pInfo) {
                             // Each name is the byte count plus "Bytes", e.g. "1536Bytes"; the
                             // counts in this list are distinct, so the names stay unique.
                             return std::to_string(pInfo.param.Bytes) + "Bytes";
                         });

struct ValueCase {
    const char* Name;
    float Value;
    const char* Text;
};

void PrintTo(const ValueCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class FixedTwoDecimalsTest : public testing::TestWithParam<ValueCase> {};

// Values whose float lies just below a half still round up once reduced to
// seven significant digits.
TEST_P(FixedTwoDecimalsTest, SevenDigitsThenTwoDecimalsHalfUp) {
    // Passing "." as the separator checks the rounding apart from any locale. 2.675f is stored as
    // 2.67499995…, which reads 2.675000 at seven significant digits and so rounds up to 2.68.
    // 123456.789f reads 123456.8 and gives 123456.80, while 1e10f, exact in float, keeps all
    // eleven integer digits.
    EXPECT_EQ(FixedTwoDecimals(GetParam().Value, "."), GetParam().Text) << GetParam().Value;
}

INSTANTIATE_TEST_SUITE_P(Values, FixedTwoDecimalsTest,
                         testing::Values(ValueCase{"Zero", 0.0f, "0.00"},
                                         ValueCase{"ExactHalfRoundsUp", 0.125f, "0.13"},
                                         ValueCase{"HalfCentJustBelowInFloat", 0.005f, "0.01"},
                                         ValueCase{"OneAndHalfCentJustBelowInFloat", 1.005f, "1.01"},
                                         ValueCase{"TwoPoint675JustBelowInFloat", 2.675f, "2.68"},
                                         ValueCase{"BelowHalfCent", 0.0049f, "0.00"},
                                         ValueCase{"PowerOfTwoBelowACent", 0.0009765625f, "0.00"},
                                         ValueCase{"CarriesIntoTens", 9.995f, "10.00"},
                                         ValueCase{"SevenDigitsKept", 99999.99f, "99999.99"},
                                         ValueCase{"BeyondSevenDigits", 123456.789f, "123456.80"},
                                         ValueCase{"HundredThousand", 100000.0f, "100000.00"},
                                         ValueCase{"SevenNines", 9999999.0f, "9999999.00"},
                                         ValueCase{"TenBillion", 1e10f, "10000000000.00"}),
                         RowName());

TEST(SizeTextTest, UsesTheLocaleDecimalSeparatorWithoutGrouping) {
    // Neither locale adds a thousands separator: 1234.5 in en_US shows "1234.50", not "1,234.50".
    EXPECT_EQ(SizeText(1.5f, "de_DE"), "1,50KB");
    EXPECT_EQ(SizeText(123456.789f, "de_DE"), "123456,80KB");
    EXPECT_EQ(SizeText(1234.5f, "en_US"), "1234.50KB");
}

// The decimal separator is LC_NUMERIC's, whatever the messages' language;
// C and POSIX give a point.
TEST(SizeTextTest, FollowsLcNumeric) {
    // Each row is a set of environment variables and the text SizeText(1.5f) must give under them.
    // LC_ALL outranks LC_NUMERIC, and LANG applies only where no category variable decides. That
    // is why the LANG-only German row gets a comma and the row with only LC_MESSAGES gets a point.
    const struct {
        std::vector<ScopedLocaleEnvironment::Setting> Settings;
        const char* Text;
    } cases[] = {
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, "1,50KB"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LC_NUMERIC", "C"}}, "1.50KB"},
        {{{"LANG", "de_DE.UTF-8"}}, "1,50KB"},
        {{{"LC_ALL", "C.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, "1.50KB"},
        {{{"LC_MESSAGES", "de_DE.UTF-8"}}, "1.50KB"},
    };
    for (const auto& c : cases) {
        // Destroyed at the end of each pass, so a row's variables are in force only for its own
        // call.
        const ScopedLocaleEnvironment environment(c.Settings);
        // The failure message names the row by its last variable.
        EXPECT_EQ(SizeText(1.5f), c.Text) << c.Settings.back().first << "=" << c.Settings.back().second;
    }
}

// ByteSizeText counts 1024 bytes to a KB and switches to MB only at 1048576 bytes. So 1048575
// bytes, 1023.999 KB, still shows as "1024.00KB", and 5 GiB stays in MB as 5120.00.
TEST(SizeTextTest, MovieSizesInKilobytesThenMegabytes) {
    {
        const ScopedLocaleEnvironment english{{"LC_ALL", "en_US.UTF-8"}};
        const struct {
            std::uintmax_t Bytes;
            const char* Text;
        } rows[] = {{57, "0.06KB"},      {1536, "1.50KB"},        {1048575, "1024.00KB"},   {1048576, "1.00MB"},
                    {1572864, "1.50MB"}, {536870912, "512.00MB"}, {5368709120, "5120.00MB"}};
        for (const auto& row : rows) {
            EXPECT_EQ(ByteSizeText(row.Bytes), row.Text) << row.Bytes;
        }
    }
    // Opened after the English scope has closed, so the comma here comes from de_DE alone.
    const ScopedLocaleEnvironment german{{"LC_ALL", "de_DE.UTF-8"}};
    EXPECT_EQ(ByteSizeText(1572864), "1,50MB");
}

}  // namespace
}  // namespace veldrin
