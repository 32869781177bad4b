/*
 * Implements Cursor's reads over a window of the movie. Every byte read passes through Bytes,
 * which drops a partly read byte, has Need check the count against the window's end, then moves
 * the absolute position; m_iBase turns that position into an index into the held span. Bit reads
 * go through UBits one bit at a time, so a field may start and end inside a byte. Any overrun
 * throws Malformed with an absolute offset and the context's name.
 */
#include "reader/cursor.h"

#include <algorithm>
#include <cstring>

namespace veldrin {

// Both ends are clamped into pData, so a window past the data gives an empty cursor: with 10
// bytes, a begin of 12 and an end of 20 both become 10. m_iBase stays 0, so positions index pData
// directly.
Cursor::Cursor(std::span<const std::uint8_t> pData, std::size_t pBegin, std::size_t pEnd, std::string pContext,
               std::string_view pLimit)
    : m_data(pData),
      m_iPos(std::min(pBegin, pData.size())),
      m_iEnd(std::clamp(pEnd, m_iPos, pData.size())),
      m_strContext(std::move(pContext)),
      m_strLimit(pLimit) {}

// Positions count from the movie's start: with pBase 1000 and a 50-byte piece, the cursor runs
// from 1000 to 1050, and position 1010 reads pPiece[10].
Cursor::Cursor(std::span<const std::uint8_t> pPiece, std::size_t pBase, std::string pContext, std::string_view pLimit)
    : m_data(pPiece),
      m_iBase(pBase),
      m_iPos(pBase),
      m_iEnd(pBase + pPiece.size()),
      m_strContext(std::move(pContext)),
      m_strLimit(pLimit) {}

void Cursor::Fail(std::size_t pOffset, std::string_view pWhat) const {
    throw Malformed{pOffset, m_strContext + ": " + std::string(pWhat)};
}

void Cursor::Need(std::size_t pCount, std::string_view pWhat) const {
    // Compares with the room left instead of adding pCount to the position, so a huge count cannot
    // wrap the sum.
    if (pCount > m_iEnd - m_iPos) {
        Fail(m_iPos, std::string(pWhat) + " runs past the end of " + std::string(m_strLimit));
    }
}

const std::uint8_t* Cursor::Bytes(std::size_t pCount, std::string_view pWhat) {
    AlignToByte();  // byte fields start on a byte boundary
    Need(pCount, pWhat);
    const std::uint8_t* at = m_data.data() + (m_iPos - m_iBase);
    m_iPos += pCount;
    return at;
}

std::uint8_t Cursor::U8(std::string_view pWhat) { return *Bytes(1, pWhat); }

std::uint16_t Cursor::U16(std::string_view pWhat) {
    const std::uint8_t* b = Bytes(2, pWhat);
    // Little-endian: the bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t Cursor::U32(std::string_view pWhat) {
    const std::uint8_t* b = Bytes(4, pWhat);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint16_t Cursor::U16BigEndian(std::string_view pWhat) {
    const std::uint8_t* b = Bytes(2, pWhat);
    // Big-endian, as the PNG header stores its fields: 12 34 give 0x1234.
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint32_t Cursor::U32BigEndian(std::string_view pWhat) {
    const std::uint8_t* b = Bytes(4, pWhat);
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

void Cursor::Skip(std::size_t pCount, std::string_view pWhat) { Bytes(pCount, pWhat); }

std::span<const std::uint8_t> Cursor::Take(std::size_t pCount, std::string_view pWhat) {
    return {Bytes(pCount, pWhat), pCount};
}

std::span<const std::uint8_t> Cursor::Peek(std::size_t pMax) const {
    // A partly read byte counts as used, so the view starts at the next whole byte, never past the
    // end.
    const std::size_t at = std::min(m_iBit != 0 ? m_iPos + 1 : m_iPos, m_iEnd);
    return m_data.subspan(at - m_iBase, std::min(pMax, m_iEnd - at));
}

std::string_view Cursor::CString(std::string_view pWhat) {
    const std::uint8_t* start = Bytes(0, pWhat);
    const void* nul = std::memchr(start, 0, m_iEnd - m_iPos);
    if (nul == nullptr) {
        Fail(m_iPos, std::string(pWhat) + " has no terminating NUL before the end of " + std::string(m_strLimit));
    }
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start);
    // Steps past the NUL too: for "ab" and its NUL, the view is two bytes long and the position
    // moves by three.
    m_iPos += length + 1;
    return {reinterpret_cast<const char*>(start), length};
}

std::uint32_t Cursor::UBits(unsigned pCount, std::string_view pWhat) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < pCount; ++i) {
        if (m_iPos >= m_iEnd) {
            Fail(m_iPos, std::string(pWhat) + " runs past the end of " + std::string(m_strLimit));
        }
        // Takes bit m_iBit counted from the top: 5 bits read from 0xB0 give 10110, which is 22,
        // and leave m_iBit at 5.
        value = value << 1 | ((m_data[m_iPos - m_iBase] >> (7 - m_iBit)) & 1u);
        if (++m_iBit == 8) {
            m_iBit = 0;
            ++m_iPos;
        }
    }
    return value;
}

std::int32_t Cursor::SBits(unsigned pCount, std::string_view pWhat) {
    const std::uint32_t value = UBits(pCount, pWhat);
    // A set top bit makes the field negative: the 5 bits 11110 are 30, and 30 - 32 gives -2. A
    // zero-bit field reads as 0.
    if (pCount == 0 || (value >> (pCount - 1) & 1u) == 0) {
        return static_cast<std::int32_t>(value);
    }
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) - (std::int64_t{1} << pCount));
}

void SkipRect(Cursor& pCursor) {
    // Five bits give the width of each of the four signed fields that follow; the record then ends
    // on a byte boundary.
    const unsigned bits = pCursor.UBits(5, "the RECT");
    for (int i = 0; i < 4; ++i) {
        pCursor.SBits(bits, "the RECT");
    }
    pCursor.AlignToByte();
}

void SkipMatrix(Cursor& pCursor) {
    // Scale and rotation are each present only when their flag bit is set, each with its own
    // width; the translation is always there.
    for (const char* part : {"the matrix's scale", "the matrix's rotation"}) {
        if (pCursor.UBits(1, part) != 0) {
            const unsigned bits = pCursor.UBits(5, part);
            pCursor.SBits(bits, part);
            pCursor.SBits(bits, part);
        }
    }
    const unsigned bits = pCursor.UBits(5, "the matrix's translation");
    pCursor.SBits(bits, "the matrix's translation");
    pCursor.SBits(bits, "the matrix's translation");
    pCursor.AlignToByte();
}

void SkipColorTransform(Cursor& pCursor, bool pWithAlpha) {
    const bool add = pCursor.UBits(1, "the colour transform") != 0;
    const bool multiply = pCursor.UBits(1, "the colour transform") != 0;
    const unsigned bits = pCursor.UBits(4, "the colour transform");
    // Each present part holds one field per channel: add and multiply with alpha give 8 fields,
    // add alone without alpha gives 3.
    const int terms = ((add ? 1 : 0) + (multiply ? 1 : 0)) * (pWithAlpha ? 4 : 3);
    for (int i = 0; i < terms; ++i) {
        pCursor.SBits(bits, "the colour transform");
    }
    pCursor.AlignToByte();
}

}  // namespace veldrin
