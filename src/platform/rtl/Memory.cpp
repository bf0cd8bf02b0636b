#include "platform/rtl/Memory.h"

#include <malloc.h>

namespace rtl {

void KeepFreedMemory() {
    // Blocks up to this size come from the heap, which keeps them when freed, not from mappings of
    // their own, which go back to the system when freed.
    constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
    // Free memory at the top of the heap beyond this goes back to the system.
    constexpr int kKeptFreeMemory = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
}

} // namespace rtl
