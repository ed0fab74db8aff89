#pragma once
// Memory and thread counters of the running process (for the memory diagnostic and
// the benchmark). Values are negative when the platform cannot tell.

namespace MemoryInfo {
double residentMiB();  // resident set (working set), MiB
int threadCount();
}  // namespace MemoryInfo
