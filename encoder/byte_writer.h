#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "utf.h"

namespace veldrin {

using Bytes = std::vector<std::uint8_t>;

// Makes room for pExtra more bytes at the end of a buffer that grows with the
// movie (its contents, its compressed stream). Up to 256 KiB it grows as
// vectors do; the first step past that goes straight to 32 MiB. Allocators
// map blocks that large directly from the kernel (Veldrin's programs set the
// threshold there), so the pages cost memory only once written, and outgrown
// copies are unmapped rather than left in the heap. Best effort: if even the
// address space is short, the vector just grows as usual.
inline void ReserveToAppend(Bytes& pBuffer, std::size_t pExtra) noexcept {
    constexpr std::size_t kSmall = std::size_t{256} << 10;
    constexpr std::size_t kLargeStep = std::size_t{32} << 20;
    const std::size_t needed = pBuffer.size() + pExtra;
    if (needed > pBuffer.capacity() && needed > kSmall && pBuffer.capacity() < kLargeStep) {
        try {
            pBuffer.reserve(needed > kLargeStep ? needed : kLargeStep);
        } catch (...) {
        }
    }
}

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
