#include "packer/allocator.h"

#include <malloc.h>

namespace veldrin {

void KeepFreedBuffersForReuse() {
    // Blocks up to 32 MiB (decoded images, alpha planes, file bytes) come from
    // the heap rather than fresh mappings; the movie's own large buffers are
    // still mapped and returned as before. Up to 128 MiB of free heap is kept.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

}  // namespace veldrin
