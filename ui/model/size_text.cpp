/*
 * Formats a size with exactly two decimals and the decimal separator of the environment's numeric
 * locale, taken from ICU. The float is first written out as its exact decimal digits. It is then
 * rounded half up to seven significant digits, and then to hundredths, and the hundredths are
 * split around the separator. The separator for the window's list is cached per thread; byte sizes
 * look it up on each call.
 */
#include "ui/model/size_text.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ui/model/locale_environment.h"

namespace veldrin {
namespace {

// A non-negative decimal: Digits × 10^Exponent.
struct Decimal {
    std::string Digits;
    int Exponent = 0;
};

// The exact value of a float: 120 digits after the point hold every float.
Decimal ExactDecimal(float pValue) {
    // "%.120e" prints one digit, a point, 120 digits and a signed exponent, which fits in 160
    // characters.
    std::array<char, 160> text{};
    std::snprintf(text.data(), text.size(), "%.120e", static_cast<double>(pValue));
    const std::string_view printed(text.data());
    const auto e = printed.find('e');
    Decimal decimal;
    // The digit before the point and those after it are joined. The exponent is shifted so that
    // Digits × 10^Exponent equals the value: 1.5f gives 121 digits starting "15" and an exponent
    // of -120.
    decimal.Digits = std::string(printed.substr(0, 1)) + std::string(printed.substr(2, e - 2));
    decimal.Exponent = std::atoi(printed.data() + e + 1) - static_cast<int>(decimal.Digits.size() - 1);
    return decimal;
}

void Increment(std::string& pDigits) {
    // NOLINTNEXTLINE(modernize-loop-convert): clang 14 cannot build a reverse view of libstdc++ 12's containers
    for (auto it = pDigits.rbegin(); it != pDigits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    // Reached only when every digit was a 9 carried to 0: "999" becomes "1000".
    pDigits.insert(pDigits.begin(), '1');
}

// Drops the last pCount digits, rounding an exact half (and more) up.
void DropDigitsHalfUp(Decimal& pDecimal, std::size_t pCount) {
    if (pCount == 0) {
        return;
    }
    if (pDecimal.Digits.size() <= pCount) {
        // Zeros are padded on so at least one digit remains after the cut: "7" × 10^-3 with two
        // digits dropped becomes "007", then "0" × 10^-1.
        pDecimal.Digits.insert(0, pCount + 1 - pDecimal.Digits.size(), '0');
    }
    const bool up = pDecimal.Digits[pDecimal.Digits.size() - pCount] >= '5';
    pDecimal.Digits.resize(pDecimal.Digits.size() - pCount);
    pDecimal.Exponent += static_cast<int>(pCount);
    if (up) {
        Increment(pDecimal.Digits);
    }
}

std::string DecimalSeparator(const icu::Locale& pLocale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(pLocale, status);
    if (U_FAILURE(status)) {
        // If ICU cannot build the locale's symbols, a point is used.
        return ".";
    }
    std::string separator;
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    return separator;
}

}  // namespace

std::string FixedTwoDecimals(float pValue, const std::string& pSeparator) {
    Decimal decimal = ExactDecimal(pValue);
    // Trace: 1.005f is stored as 1.00499999523…. Seven significant digits round it to 1005000 ×
    // 10^-6, and the hundredths step then rounds that to 101, which gives "1.01".
    if (decimal.Digits.size() > 7) {
        DropDigitsHalfUp(decimal, decimal.Digits.size() - 7);
    }
    if (decimal.Exponent < -2) {
        DropDigitsHalfUp(decimal, static_cast<std::size_t>(-2 - decimal.Exponent));
    } else {
        const int zeros = decimal.Exponent + 2;  // not negative here
        // Zeros are appended so the digits count hundredths: 3 × 10^0 becomes "300".
        decimal.Digits.append(static_cast<std::size_t>(zeros), '0');
    }
    std::string& hundredths = decimal.Digits;
    const auto first = hundredths.find_first_not_of('0');
    // Leading zeros are removed; the padding that follows makes sure at least one digit stands
    // before the separator, so "5" hundredths gives "0.05".
    hundredths.erase(0, std::min(first == std::string::npos ? hundredths.size() : first, hundredths.size()));
    if (hundredths.size() < 3) {
        hundredths.insert(0, 3 - hundredths.size(), '0');
    }
    return hundredths.substr(0, hundredths.size() - 2) + pSeparator + hundredths.substr(hundredths.size() - 2);
}

// The environment is read on each call, so a changed LC_NUMERIC takes effect on the next row
// drawn.
std::string SizeText(float pFileSize) { return SizeText(pFileSize, EnvironmentLocale("LC_NUMERIC").c_str()); }

namespace {

// ICU's symbols for a locale cost far more than the formatting itself; a list
// of thousands of rows asks for the same locale's each time.
const std::string& CachedSeparator(const std::string& pIcuLocale) {
    thread_local std::string locale;
    thread_local std::string separator;
    thread_local bool known = false;
    // Each thread keeps its own cache, and ICU is asked again only when the locale name differs
    // from the one last seen.
    if (!known || locale != pIcuLocale) {
        separator = DecimalSeparator(icu::Locale(pIcuLocale.c_str()));
        locale = pIcuLocale;
        known = true;
    }
    return separator;
}

}  // namespace

std::string SizeText(float pFileSize, const char* pLocale) {
    return FixedTwoDecimals(pFileSize, CachedSeparator(IcuLocaleName(pLocale))) + "KB";
}

std::string ByteSizeText(std::uintmax_t pBytes) {
    constexpr std::uintmax_t kMegabyte = 1024 * 1024;
    const std::string separator = DecimalSeparator(icu::Locale(IcuLocaleName(EnvironmentLocale("LC_NUMERIC")).c_str()));
    // Sizes under 1024 × 1024 bytes are shown in KB and larger ones in MB: 1572864 bytes gives
    // "1.50MB".
    if (pBytes < kMegabyte) {
        return FixedTwoDecimals(static_cast<float>(pBytes) / 1024.0f, separator) + "KB";
    }
    // The division is done in double before narrowing, so large byte counts lose precision only
    // once.
    return FixedTwoDecimals(static_cast<float>(static_cast<double>(pBytes) / kMegabyte), separator) + "MB";
}

}  // namespace veldrin
