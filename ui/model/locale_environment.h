#pragma once

#include <string>

namespace veldrin {

// The locale the environment sets for one category, as setlocale(category, "")
// reads it: LC_ALL, then the category's own variable (pCategory, such as
// "LC_COLLATE"), then LANG, empty values skipped; "C" when none is set.
std::string EnvironmentLocale(const char* pCategory);

// A POSIX locale name as ICU names it: codeset and modifier dropped
// ("de_DE.UTF-8@euro" gives "de_DE"). C and POSIX (any codeset) give "", ICU's
// root locale: ICU's own mapping of them, en_US_POSIX, collates by character
// codes, while the list's names sort linguistically in every locale.
std::string IcuLocaleName(const std::string& pPosixName);

}  // namespace veldrin
