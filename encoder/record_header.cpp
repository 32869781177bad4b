/*
 * Writes tag record headers: a 16-bit word with the tag code above a 6-bit length, or, when that
 * length is 63, a 32-bit length after it.
 */
#include "encoder/tag_maker.h"

namespace veldrin {

namespace {
constexpr std::uint16_t kLongFormMarker = 63;

std::uint16_t CodeAndLength(TagCode pCode, std::uint16_t pLength) {
    return static_cast<std::uint16_t>((static_cast<std::uint16_t>(pCode) << 6) | pLength);
}
}  // namespace

void ShortHeader(ByteWriter& pOut, TagCode pCode, std::uint16_t pLength) { pOut.U16(CodeAndLength(pCode, pLength)); }

void LongHeader(ByteWriter& pOut, TagCode pCode, std::uint32_t pLength) {
    pOut.U16(CodeAndLength(pCode, kLongFormMarker)).U32(pLength);
}

std::size_t LongHeaderPlaceholder(ByteWriter& pOut, TagCode pCode) {
    const std::size_t start = pOut.Size();
    LongHeader(pOut, pCode, 0);
    return start;
}

void PatchLength(ByteWriter& pOut, std::size_t pTagStart) {
    // The 32-bit length sits two bytes past the tag's start and counts only the body, so a tag of
    // 16 bytes in all gets 10.
    pOut.PatchU32(pTagStart + 2, static_cast<std::uint32_t>(pOut.Size() - pTagStart - 6));
}

}  // namespace veldrin
