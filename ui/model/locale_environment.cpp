/*
 * Works out which POSIX locale the environment sets for a category, and turns a POSIX locale name
 * into the form ICU uses.
 */
#include "ui/model/locale_environment.h"

#include <cstdlib>

namespace veldrin {

std::string EnvironmentLocale(const char* pCategory) {
    for (const char* variable : {"LC_ALL", pCategory, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

std::string IcuLocaleName(const std::string& pPosixName) {
    // When the name has neither '.' nor '@', find_first_of gives npos and substr keeps the whole
    // name.
    const std::string name = pPosixName.substr(0, pPosixName.find_first_of(".@"));
    return name == "C" || name == "POSIX" ? std::string() : name;
}

}  // namespace veldrin
