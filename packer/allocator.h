#pragma once

namespace veldrin {

// Lets the allocator keep freed image-sized buffers for the next image
// instead of handing them back to the kernel: touching fresh pages costs a
// 2-megapixel image more than half of its decoding time again. Call once at
// start, before any thread is started.
void KeepFreedBuffersForReuse();

}  // namespace veldrin
