#pragma once

// The committed test images: the conformance corpus (tests/corpus) and the
// small fixtures (tests/fixtures). A missing file fails the test that asked
// for it, naming the file, rather than letting a table shrink unnoticed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace veldrin::test {

inline std::filesystem::path ExistingTestFile(const std::filesystem::path& pPath) {
    std::error_code error;
    if (!std::filesystem::exists(pPath, error)) {
        ADD_FAILURE() << "missing test file " << pPath.string();
    }
    return pPath;
}

// pRelative under tests/corpus, e.g. "pngsuite/basn6a08.png".
inline std::filesystem::path Corpus(const std::string& pRelative) {
    return ExistingTestFile(std::filesystem::path(VELDRIN_CORPUS_DIR) / pRelative);
}

// pName under tests/fixtures.
inline std::filesystem::path Fixture(const std::string& pName) {
    return ExistingTestFile(std::filesystem::path(VELDRIN_FIXTURE_DIR) / pName);
}

}  // namespace veldrin::test
