#pragma once

// Lets the allocator keep the large buffers a command frees (bands, stripes, the fitted page) for the
// next command, rather than handing them back to the system at once. A buffer of fresh pages costs a
// page fault for every 4 kB on first touch, which on a virtual machine is as dear as the work done in
// it: for a small page a command then spends more on faults than on pixels. Call once, first thing in
// main; what is kept is bounded, and a buffer larger than the bound is still mapped and returned alone.
void KeepFreedBuffersForReuse();
