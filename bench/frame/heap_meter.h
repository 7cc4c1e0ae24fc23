// Heap use of the library while a meter runs: bytes live, their peak, and the number of
// allocations. The program replaces operator new and delete, and its link wraps malloc,
// calloc, realloc and free for the library's own objects (zelto_core is linked statically),
// so every heap block the library takes or gives back passes here.
#pragma once

#include <cstdint>

namespace zelto::bench {

struct HeapFigures {
    int64_t liveBytes = 0;    // bytes taken and not given back since the start
    int64_t peakBytes = 0;    // the highest liveBytes reached
    int64_t allocations = 0;  // blocks taken since the start (or since the last count reset)
};

void startHeapMeter();
HeapFigures readHeapMeter();
void resetAllocationCount();
void stopHeapMeter();

// Blocks taken and given back on this thread while one of these lives are not counted:
// the runtime's own memory.
class UncountedScope {
public:
    UncountedScope();
    ~UncountedScope();
    UncountedScope(const UncountedScope &) = delete;
    UncountedScope &operator=(const UncountedScope &) = delete;
};

}  // namespace zelto::bench
