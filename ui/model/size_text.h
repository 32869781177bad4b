#pragma once

#include <cstdint>
#include <string>

namespace veldrin {

// The Size column's text: the size reduced to seven significant digits, then
// to two decimals (an exact half rounding up each time), the locale's decimal
// separator, no grouping, "KB" appended: 1.5 gives "1.50KB", 0.125 "0.13KB".
// The first form uses the environment's number locale (LC_ALL, LC_NUMERIC,
// LANG), the second the POSIX locale named.
std::string SizeText(float pFileSize);
std::string SizeText(float pFileSize, const char* pLocale);

// A file's size the same way (the environment's number locale), in KB below a
// megabyte and in MB from there ("0.06KB", "1.50MB").
std::string ByteSizeText(std::uintmax_t pBytes);

// The fixed-point digits alone, with the given separator.
std::string FixedTwoDecimals(float pValue, const std::string& pSeparator);

}  // namespace veldrin
