#pragma once
// Memory and thread counters of the running process (for the memory diagnostic and
// the benchmark). Values are negative when the platform cannot tell.

namespace MemoryInfo {
double residentMiB();  // resident set (working set), MiB
int threadCount();
// Hands memory the allocator keeps after a large job back to the system.
void releaseFreeMemory();
// Keeps the allocator to a few arenas: the threads of a large import then leave no
// per-thread arenas full of freed blocks behind. Called once, before any thread starts.
void limitAllocatorArenas();
}  // namespace MemoryInfo
