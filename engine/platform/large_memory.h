// Large zeroed memory for tables that are read at random (the transposition table):
// aligned to 2 MB and, where the system offers them, backed by huge pages, so that
// a random access costs fewer address-translation misses.
#pragma once

#include <cstddef>

namespace zel::platform {

class LargeMemory {
public:
    LargeMemory() = default;
    ~LargeMemory() { release(); }
    LargeMemory(const LargeMemory&) = delete;
    LargeMemory& operator=(const LargeMemory&) = delete;

    // Replaces the block by zero-filled memory of at least `bytes` bytes; false (and
    // no block) when the system has none. Pages are only touched when used.
    bool allocate(size_t bytes);
    void release();
    // Gives the block's pages back to the system: it stays mapped and reads as zero
    // again, at no cost per byte. False when the system refused (nothing changed).
    bool discard();
    void* data() const { return aligned; }

private:
    void* base = nullptr;
    size_t mappedBytes = 0;
    void* aligned = nullptr;
    size_t alignedBytes = 0;
};

}  // namespace zel::platform
