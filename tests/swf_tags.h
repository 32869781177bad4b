/*
 * Splits a run of SWF-style tag records into code-and-body pairs: Le reads little-endian integers,
 * and SplitTags walks the records in turn, each header giving the length of the body after it.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace veldrin::test {

struct Tag {
    std::uint16_t Code;
    std::vector<std::uint8_t> Body;  // the bytes after the record header
};

// Reads pCount bytes from pAt, last byte first, so the bytes 34 12 give 0x1234; at() throws
// std::out_of_range past the end.
inline std::uint32_t Le(const std::vector<std::uint8_t>& pBytes, std::size_t pAt, int pCount) {
    std::uint32_t v = 0;
    for (int i = pCount - 1; i >= 0; --i) {
        v = v << 8 | pBytes.at(pAt + static_cast<std::size_t>(i));
    }
    return v;
}

// Splits a run of tags (long or short headers) into tags.
inline std::vector<Tag> SplitTags(const std::vector<std::uint8_t>& pBytes, std::size_t pFrom) {
    std::vector<Tag> tags;
    std::size_t at = pFrom;
    while (at < pBytes.size()) {
        // The code is the top 10 bits and the length the low 6, so 0x0044 is code 1 with a 4-byte
        // body; 63 announces a 4-byte length instead.
        const std::uint32_t head = Le(pBytes, at, 2);
        std::uint32_t length = head & 63u;
        at += 2;
        if (length == 63) {
            length = Le(pBytes, at, 4);
            at += 4;
        }
        if (at + length > pBytes.size()) {
            throw std::runtime_error("tag runs past the end");
        }
        tags.push_back({static_cast<std::uint16_t>(head >> 6),
                        std::vector<std::uint8_t>(pBytes.begin() + static_cast<long>(at),
                                                  pBytes.begin() + static_cast<long>(at + length))});
        at += length;
    }
    return tags;
}

}  // namespace veldrin::test
