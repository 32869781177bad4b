#include <gtest/gtest.h>

#include <regex>

#include "conversion/versions.h"

namespace veldrin {
namespace {

// Every library is named with a version a person can compare (digits and
// dots), whether the library said it at run time or its headers did.
TEST(LibraryVersions, NamesEachLibraryWithItsVersion) {
    const std::regex version(R"(\d+(\.\d+)+)");
    EXPECT_TRUE(std::regex_match(VeldrinVersion(), version)) << VeldrinVersion();
    const std::vector<LibraryVersion> libraries = LibraryVersions();
    ASSERT_EQ(libraries.size(), 5u);
    const char* const names[] = {"zlib", "libpng", "TurboJPEG", "giflib", "Little CMS"};
    const bool builtAgainst[] = {false, false, true, true, false};
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        EXPECT_EQ(libraries[i].Name, names[i]);
        EXPECT_TRUE(std::regex_match(libraries[i].Version, version))
            << names[i] << ": '" << libraries[i].Version << "'";
        EXPECT_EQ(libraries[i].BuiltAgainst, builtAgainst[i]) << names[i];
    }
}

}  // namespace
}  // namespace veldrin
