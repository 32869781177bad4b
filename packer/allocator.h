#pragma once

#include <cstddef>

namespace veldrin {

// Room reserved up front for a buffer that grows with the movie (its
// contents, its compressed stream). A block this large is mapped straight
// from the kernel, so its pages cost memory only once written; and when the
// movie outgrows it, the bytes move to a new mapping and the old one is
// unmapped, where smaller blocks would leave every outgrown copy in the heap
// that KeepFreedBuffersForReuse() keeps.
constexpr std::size_t kMovieBufferReserve = std::size_t{32} << 20;

// Lets the allocator keep freed image-sized buffers for the next image
// instead of handing them back to the kernel: touching fresh pages costs a
// 2-megapixel image more than half of its decoding time again. Call once at
// start, before any thread is started.
void KeepFreedBuffersForReuse();

}  // namespace veldrin
