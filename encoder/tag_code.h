/*
 * SWF tag type numbers; CodeAndLength shifts each left six bits into a 16-bit word, so values stay
 * below 1024.
 */
#pragma once

#include <cstdint>

namespace veldrin {

enum class TagCode : std::uint16_t {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    SetBackgroundColor = 9,
    DefineBitsJPEG2 = 21,
    PlaceObject2 = 26,
    DefineBitsJPEG3 = 35,
    DefineBitsLossless2 = 36,
    DefineSprite = 39,
    FileAttributes = 69,
    SymbolClass = 76,
    DoABC = 82,
    DefineSceneAndFrameLabelData = 86,
};

}  // namespace veldrin
