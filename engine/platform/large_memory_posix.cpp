#include "large_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace zel::platform {

bool LargeMemory::allocate(size_t bytes) {
    release();
    constexpr size_t Alignment = size_t(2) << 20;
    const size_t size = (bytes + Alignment - 1) / Alignment * Alignment;
    if (size < bytes || size + Alignment < size) return false;  // no such amount exists

    // Anonymous pages read as zero; the extra 2 MB leave room to align.
    void* mem = mmap(nullptr, size + Alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return false;
    base = mem;
    mappedBytes = size + Alignment;
    aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(mem) + Alignment - 1) & ~uintptr_t(Alignment - 1));
    alignedBytes = size;
#ifdef MADV_HUGEPAGE
    // Only advice: without transparent huge pages the memory stays in small pages.
    (void)madvise(aligned, size, MADV_HUGEPAGE);
#endif
    return true;
}

void LargeMemory::release() {
    if (base) munmap(base, mappedBytes);
    base = aligned = nullptr;
    mappedBytes = alignedBytes = 0;
}

bool LargeMemory::discard() {
    // Private anonymous pages given up this way read as zero on their next use.
    return aligned && madvise(aligned, alignedBytes, MADV_DONTNEED) == 0;
}

}  // namespace zel::platform
