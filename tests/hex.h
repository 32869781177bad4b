/*
 * Byte helpers for tests: Hex parses expected bytes written as text, ToHex prints bytes for
 * failure messages, and SameBytes compares two vectors and reports both sides through ToHex.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin::test {

// "80 06 40" -> {0x80, 0x06, 0x40}; spaces are ignored.
inline std::vector<std::uint8_t> Hex(std::string_view pText) {
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : pText) {
        if (c != ' ' && c != '\n') {
            digits.push_back(c);
        }
    }
    // The loop runs only while a whole pair remains, so an odd last digit is dropped: "ABC" gives
    // {0xAB}.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline std::string ToHex(const std::vector<std::uint8_t>& pBytes) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < pBytes.size(); ++i) {
        // buf fits a space, two digits and the terminator; only bytes after the first get a
        // leading space, so {0x80, 0x06} prints as "80 06".
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", pBytes[i]);
        out += buf;
    }
    return out;
}

// Equal bytes, or a message with both sides in hex and the first offset that differs.
inline ::testing::AssertionResult SameBytes(const std::vector<std::uint8_t>& pActual,
                                            const std::vector<std::uint8_t>& pExpected) {
    if (pActual == pExpected) {
        return ::testing::AssertionSuccess();
    }
    std::size_t at = 0;
    // Stops at the first unequal byte or at the end of the shorter vector, so a prefix reports its
    // own length.
    while (at < pActual.size() && at < pExpected.size() && pActual[at] == pExpected[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << "first difference at offset " << at << "\n  actual:   " << ToHex(pActual)
                                         << "\n  expected: " << ToHex(pExpected);
}

}  // namespace veldrin::test
