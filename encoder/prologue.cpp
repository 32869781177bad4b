// The movie prologue: header template, stage RECT, frame rate and count,
// FileAttributes, background colour and the scene table.
#include <algorithm>
#include <array>

#include "encoder/bit_writer.h"
#include "encoder/tag_maker.h"

namespace veldrin {

namespace {
constexpr std::uint32_t kTwipsPerPixel = 20;
// The field width every RECT keeps while its values fit (up to 1638 px).
constexpr unsigned kRectBits = 16;
}  // namespace

TagMaker& TagMaker::Instance() {
    // Function-local static: created exactly once, also under concurrent first use.
    static TagMaker instance;
    return instance;
}

Bytes TagMaker::GetHeader() const {
    ByteWriter out;
    out.U8(0x00);         // first letter of the signature, set on output
    out.U8('W').U8('S');  //
    out.U8(9);            // SWF version
    out.U32(0);           // file length, set on output
    return std::move(out).Take();
}

Bytes TagMaker::GetRect(std::uint16_t pXmin, std::uint16_t pXmax, std::uint16_t pYmin, std::uint16_t pYmax) const {
    const std::array<std::uint32_t, 4> twips = {pXmin * kTwipsPerPixel, pXmax * kTwipsPerPixel, pYmin * kTwipsPerPixel,
                                                pYmax * kTwipsPerPixel};
    // Sixteen bits while the values fit; beyond 1638 px the field widens just enough.
    const unsigned nbits = std::max(kRectBits, SignedBits(*std::max_element(twips.begin(), twips.end())));
    BitWriter bits;
    bits.Bits(5, nbits);
    for (const std::uint32_t value : twips) {
        bits.Bits(nbits, value);
    }
    return std::move(bits).Finish();
}

Bytes TagMaker::GetFileAttr() const {
    ByteWriter out;
    out.U16(15 << 8);  // FrameRate 15.0, 8.8 fixed point
    out.U16(1);        // FrameCount
    ShortHeader(out, TagCode::FileAttributes, 4);
    out.U32(0x08);  // ActionScript3 only
    return std::move(out).Take();
}

Bytes TagMaker::GetBackColor(std::int32_t pColor) const {
    const auto color = static_cast<std::uint32_t>(pColor);
    ByteWriter out;
    ShortHeader(out, TagCode::SetBackgroundColor, 3);
    out.U8(static_cast<std::uint8_t>(color >> 16));  // red
    out.U8(static_cast<std::uint8_t>(color >> 8));   // green
    out.U8(static_cast<std::uint8_t>(color));        // blue
    return std::move(out).Take();
}

Bytes TagMaker::GetLabelData() const {
    // "シーン 1" in UTF-8 with its terminating zero.
    static constexpr std::array<std::uint8_t, 12> kSceneName = {0xE3, 0x82, 0xB7, 0xE3, 0x83, 0xBC,
                                                                0xE3, 0x83, 0xB3, 0x20, 0x31, 0x00};
    ByteWriter out;
    // Always the long form, although 15 would fit the short one: readers expect it.
    LongHeader(out, TagCode::DefineSceneAndFrameLabelData, 15);
    out.U8(1);            // SceneCount
    out.U8(0);            // frame offset of the scene
    out.Raw(kSceneName);  // scene name
    out.U8(0);            // FrameLabelCount
    return std::move(out).Take();
}

}  // namespace veldrin
