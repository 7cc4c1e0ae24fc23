// Counts heap allocations made through operator new (every variant), on every thread, while
// a count is running. Programs that link alloc_count.cpp replace the global operator new.
#pragma once

#include <cstdint>

namespace zelto::test {

void startAllocationCount();
// Stops counting and returns the number of allocations since the start.
int64_t stopAllocationCount();
// Counts one allocation if a count is running (the malloc wrappers call this too).
void noteAllocation();

}  // namespace zelto::test
