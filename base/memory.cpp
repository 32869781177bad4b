#include "base/memory.h"

#include <malloc.h>
#include <sys/mman.h>

namespace veldrin {

void KeepFreedBuffersForReuse() {
    // Blocks up to 32 MiB (decoded images, alpha planes, file bytes) come from
    // the heap rather than fresh mappings; the movie's own large buffers are
    // still mapped and returned as before. Up to 128 MiB of free heap is kept.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

void AdviseHugePages([[maybe_unused]] void* pData, [[maybe_unused]] std::size_t pSize) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(pData) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(pData) + pSize) & ~(kHuge - 1);
    if (end > begin) {
        // The advice needs the range's aligned start as an address; nothing reads through it.
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // NOLINT(performance-no-int-to-ptr)
    }
#endif
}

}  // namespace veldrin
