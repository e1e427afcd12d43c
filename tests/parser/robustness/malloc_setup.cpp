// The timing comparisons of these tests measure the parser's own work. Fresh
// memory from the system costs a page fault per page, and the allocator takes
// big blocks fresh from the system each time while it reuses small ones, which
// would make a large input look slower per byte than a small one. All
// allocations therefore come from one heap that is never given back: after the
// first run of an input, its reruns touch only memory already mapped.

#include <malloc.h>

#include <climits>

namespace {

struct HeapSetup {
  HeapSetup() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
  }
} heap_setup;

}  // namespace
