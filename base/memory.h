#pragma once

// How Veldrin asks the system for memory: the allocator's settings for the
// whole process, huge pages for pixel buffers, and the growth of the movie's
// buffers. All of it is tuning; nothing here changes a byte of any output.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veldrin {

// Lets the allocator keep freed image-sized buffers for the next image
// instead of handing them back to the kernel: touching fresh pages costs a
// 2-megapixel image more than half of its decoding time again. Call once at
// start, before any thread is started.
void KeepFreedBuffersForReuse();

// Asks for 2 MiB pages on the whole huge pages inside [pData, pData + pSize),
// before they are first touched: on a virtual machine each 4 KiB page fault
// costs microseconds, and a fresh pixel buffer has thousands of them. Only
// where the kernel leaves huge pages to the program's choice; elsewhere it
// changes nothing.
void AdviseHugePages(void* pData, std::size_t pSize) noexcept;

// Makes room for pExtra more bytes at the end of a buffer that grows with the
// movie (its contents, its compressed stream). Up to 256 KiB it grows as
// vectors do; the first step past that goes straight to 32 MiB. Allocators
// map blocks that large directly from the kernel (KeepFreedBuffersForReuse
// sets the threshold there), so the pages cost memory only once written, and
// outgrown copies are unmapped rather than left in the heap. Best effort: if
// even the address space is short, the vector just grows as usual.
inline void ReserveToAppend(std::vector<std::uint8_t>& pBuffer, std::size_t pExtra) noexcept {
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

}  // namespace veldrin
