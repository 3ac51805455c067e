#include "MemoryReuse.h"

#include <malloc.h>

namespace
{

// Buffers up to this size come from the reused heap: a stripe of a quarter turn (at most 8 MB), a band,
// a page fitted to A4 (under 1 MB). A shown page at 600 dpi in colour (35 MB) is still mapped alone.
constexpr int kLargestReused = 16 << 20;
// Free memory held at the top of the heap before it is returned to the system.
constexpr int kKeptFree = 32 << 20;

} // namespace

void KeepFreedBuffersForReuse()
{
    mallopt(M_MMAP_THRESHOLD, kLargestReused);
    mallopt(M_TRIM_THRESHOLD, kKeptFree);
}
