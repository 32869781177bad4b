#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf.h"

namespace veldrin {

using Bytes = std::vector<std::uint8_t>;

// Appends little-endian integers, raw bytes and strings to a byte vector.
class ByteWriter {
public:
    ByteWriter& U8(std::uint8_t pValue) {
        m_lstBytes.push_back(pValue);
        return *this;
    }
    ByteWriter& U16(std::uint16_t pValue) {
        U8(static_cast<std::uint8_t>(pValue));
        return U8(static_cast<std::uint8_t>(pValue >> 8));
    }
    ByteWriter& U32(std::uint32_t pValue) {
        U16(static_cast<std::uint16_t>(pValue));
        return U16(static_cast<std::uint16_t>(pValue >> 16));
    }
    ByteWriter& Raw(std::span<const std::uint8_t> pBytes) {
        m_lstBytes.insert(m_lstBytes.end(), pBytes.begin(), pBytes.end());
        return *this;
    }
    // UTF-8 text and its terminating zero byte.
    ByteWriter& Utf8Z(std::u16string_view pText) {
        AppendUtf8(pText, m_lstBytes);
        return U8(0);
    }
    // Text already in UTF-8 and its terminating zero byte.
    ByteWriter& Utf8Z(std::string_view pText) {
        Raw(std::span(reinterpret_cast<const std::uint8_t*>(pText.data()), pText.size()));
        return U8(0);
    }
    void Reserve(std::size_t pCount) { m_lstBytes.reserve(pCount); }
    std::size_t Size() const { return m_lstBytes.size(); }
    void PatchU32(std::size_t pOffset, std::uint32_t pValue) {
        for (int i = 0; i < 4; ++i) {
            m_lstBytes[pOffset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pValue >> (8 * i));
        }
    }
    // For writers that append in place, such as zlib.
    Bytes& Buffer() { return m_lstBytes; }
    Bytes Take() && { return std::move(m_lstBytes); }

private:
    Bytes m_lstBytes;
};

}  // namespace veldrin
