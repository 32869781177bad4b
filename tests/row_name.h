#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace veldrin::test {

// googletest takes only ASCII letters, digits and '_' in a row's name, so any
// other character becomes '_'. It stops the binary on an empty name or one
// that repeats another row's, naming the file and line, so a clash shows on
// the first run rather than as two rows CTest cannot tell apart.
inline std::string TestName(std::string_view pText) {
    std::string name(pText);
    for (char& c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9')) {
            c = '_';
        }
    }
    return name;
}

// The name generator for a table whose rows carry a Name: a row reads as
// "Moves/MoveTest.MovesTheSelectedEntries/UpOne" instead of the bytes of its
// struct, and keeps that name whatever rows are added before it. Beside it,
// a PrintTo that prints the Name makes googletest's listing and a failure's
// "where GetParam() = …" read the same.
struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& pInfo) const {
        return TestName(pInfo.param.Name);
    }
};

}  // namespace veldrin::test
