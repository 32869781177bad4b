#pragma once

#include <cstdint>

#include "encoder/byte_writer.h"

namespace veldrin {

// Writes bit fields most significant bit first; Finish() pads the last byte
// with zero bits. Every bit-packed structure gets its own BitWriter, so each
// starts on a byte boundary.
class BitWriter {
public:
    // The low pCount bits of pValue (pCount up to 32). Signed fields pass
    // their two's complement value.
    BitWriter& Bits(unsigned pCount, std::uint32_t pValue) {
        for (unsigned i = pCount; i-- > 0;) {
            m_iAccumulator = static_cast<std::uint8_t>((std::uint32_t{m_iAccumulator} << 1) | ((pValue >> i) & 1u));
            if (++m_iFilled == 8) {
                m_writer.U8(m_iAccumulator);
                m_iAccumulator = 0;
                m_iFilled = 0;
            }
        }
        return *this;
    }
    BitWriter& SBits(unsigned pCount, std::int32_t pValue) { return Bits(pCount, static_cast<std::uint32_t>(pValue)); }

    Bytes Finish() && {
        if (m_iFilled > 0) {
            m_writer.U8(static_cast<std::uint8_t>(m_iAccumulator << (8 - m_iFilled)));
        }
        return std::move(m_writer).Take();
    }

private:
    ByteWriter m_writer;
    std::uint8_t m_iAccumulator = 0;
    unsigned m_iFilled = 0;
};

// The smallest width of a signed bit field that holds -pMagnitude .. pMagnitude.
inline unsigned SignedBits(std::uint32_t pMagnitude) {
    unsigned n = 1;
    while (n < 32 && pMagnitude > ((1u << (n - 1)) - 1u)) {
        ++n;
    }
    return n;
}

}  // namespace veldrin
