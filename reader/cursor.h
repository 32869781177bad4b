#pragma once

// A bounds-checked reader over a window of a movie, in bytes and in bit
// fields. Offsets are absolute (from the start of the movie), so every
// refusal can say where the fault is, also when the window holds only the
// bytes of one tag.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veldrin {

// Thrown inside the reader; ListMovie turns it into an Error naming the file.
// InFile: the offset counts in the file, not in the inflated movie.
struct Malformed {
    std::size_t Offset;
    std::string What;
    bool InFile = false;
};

class Cursor {
public:
    // Reads pData[pBegin, pEnd); pContext names the structure in messages
    // ("DefineShape 2"), pLimit what ends there ("the tag").
    Cursor(std::span<const std::uint8_t> pData, std::size_t pBegin, std::size_t pEnd, std::string pContext,
           std::string_view pLimit);
    // Reads all of pPiece, the movie's bytes from offset pBase on.
    Cursor(std::span<const std::uint8_t> pPiece, std::size_t pBase, std::string pContext, std::string_view pLimit);

    std::size_t Position() const { return m_iPos; }
    std::size_t End() const { return m_iEnd; }
    std::size_t Left() const { return m_iEnd - m_iPos; }
    bool AtEnd() const { return m_iPos == m_iEnd; }

    std::uint8_t U8(std::string_view pWhat);
    std::uint16_t U16(std::string_view pWhat);
    std::uint32_t U32(std::string_view pWhat);
    std::uint16_t U16BigEndian(std::string_view pWhat);
    std::uint32_t U32BigEndian(std::string_view pWhat);
    void Skip(std::size_t pCount, std::string_view pWhat);
    std::span<const std::uint8_t> Take(std::size_t pCount, std::string_view pWhat);
    // Up to pMax of the next bytes, without moving.
    std::span<const std::uint8_t> Peek(std::size_t pMax) const;
    // A NUL-terminated string; the NUL is read but not returned.
    std::string_view CString(std::string_view pWhat);

    // Bit fields, most significant bit first; AlignToByte() drops the rest
    // of a partly read byte.
    std::uint32_t UBits(unsigned pCount, std::string_view pWhat);
    std::int32_t SBits(unsigned pCount, std::string_view pWhat);
    void AlignToByte() {
        if (m_iBit != 0) {
            m_iBit = 0;
            ++m_iPos;
        }
    }

    [[noreturn]] void Fail(std::size_t pOffset, std::string_view pWhat) const;

private:
    void Need(std::size_t pCount, std::string_view pWhat) const;
    const std::uint8_t* Bytes(std::size_t pCount, std::string_view pWhat);

    std::span<const std::uint8_t> m_data;
    std::size_t m_iBase = 0;  // the offset of m_data's first byte
    std::size_t m_iPos;
    std::size_t m_iEnd;
    unsigned m_iBit = 0;  // bits of the byte at m_iPos already read
    std::string m_strContext;
    std::string_view m_strLimit;
};

// Skips the bit-packed structures a placement or a shape carries.
void SkipRect(Cursor& pCursor);
void SkipMatrix(Cursor& pCursor);
void SkipColorTransform(Cursor& pCursor, bool pWithAlpha);

}  // namespace veldrin
