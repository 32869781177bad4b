#pragma once

// The pieces of reading a GIF that the first-frame decoder and the frame
// reader share. giflib stays inside imaging/: only its sources include this.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/c_handles.h"

namespace veldrin {

// giflib reads the file through this, from memory.
struct MemoryReader {
    std::span<const std::uint8_t> Data;
    std::size_t Offset = 0;
};
int ReadFromMemory(GifFileType* pFile, GifByteType* pBuffer, int pLength);

// Throws Error "<name>: ..." for a giflib error code (0: data cut short).
[[noreturn]] void ThrowGifError(int pError, const std::string& pName);
GifHandle OpenGif(MemoryReader& pReader, const std::string& pName);

// RGBA of each index; pTransparent's is (0,0,0,0).
using Palette = std::array<std::array<std::uint8_t, 4>, 256>;
Palette MakePalette(const ColorMapObject* pMap, int pTransparent);

// Frame rows in the order they are stored: four passes when interlaced.
std::vector<int> RowOrder(int pHeight, bool pInterlaced);

}  // namespace veldrin
