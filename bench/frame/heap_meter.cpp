/*
 * Meters heap use through shared atomic counters that change only while metering is on and the
 * calling thread has no UncountedScope alive. The replaced operators and the wrapped C functions
 * get their memory from the underlying allocator, then report it through taken and givenBack. Both
 * sides measure a block with malloc_usable_size, so a block metered at both ends adds and
 * subtracts the same amount.
 */
#include "frame/heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
// The linker's symbol wrapping binds these names to the unwrapped functions. A wrapper calling the
// plain name could come back to itself, or count one block twice.
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *p, size_t size);
void __real_free(void *p);
}

namespace zelto::bench {

namespace {

std::atomic<bool> gMetering{false};
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};
std::atomic<int64_t> gAllocations{0};
// A depth instead of a flag, so that scopes can nest. It is per thread, so other threads go on
// counting meanwhile.
thread_local int tUncounted = 0;

bool counting() { return tUncounted == 0 && gMetering.load(std::memory_order_relaxed); }

void taken(void *p)
{
    if (p == nullptr || !counting()) return;
    // fetch_add returns the total before the addition, so the size is added once more to get the
    // new total.
    const int64_t live = gLive.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed) +
                         int64_t(malloc_usable_size(p));
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends as soon as this thread stores its total or
    // another thread has stored one at least as high.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// Must run before the block is freed, while its size can still be read. A block taken before the
// meter started is subtracted too, so gLive can drop below zero.
void givenBack(void *p)
{
    if (p != nullptr && counting()) gLive.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}

void *allocate(size_t size)
{
    // operator new must return a non-null pointer even for size 0, where malloc may return null
    // and look like a failure.
    void *p = __real_malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    taken(p);
    return p;
}

void *allocateAligned(size_t size, std::align_val_t align)
{
    const size_t alignment = static_cast<size_t>(align);
    // Rounds up to a multiple of the alignment, then adds one more, so size 0 still asks for
    // memory: 100 bytes at alignment 64 become 128 + 64 = 192.
    void *p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment + alignment);
    if (p == nullptr) throw std::bad_alloc();
    taken(p);
    return p;
}

void release(void *p)
{
    givenBack(p);
    __real_free(p);
}

}  // namespace

void startHeapMeter()
{
    gLive = 0;
    gPeak = 0;
    gAllocations = 0;
    gMetering = true;
}

HeapFigures readHeapMeter() { return {gLive.load(), gPeak.load(), gAllocations.load()}; }

void resetAllocationCount() { gAllocations = 0; }

void stopHeapMeter() { gMetering = false; }

UncountedScope::UncountedScope() { ++tUncounted; }

UncountedScope::~UncountedScope() { --tUncounted; }

}  // namespace zelto::bench

using zelto::bench::allocate;
using zelto::bench::allocateAligned;
using zelto::bench::release;

extern "C" {

void *__wrap_malloc(size_t size)
{
    void *p = __real_malloc(size);
    zelto::bench::taken(p);
    return p;
}

void *__wrap_calloc(size_t count, size_t size)
{
    void *p = __real_calloc(count, size);
    zelto::bench::taken(p);
    return p;
}

void *__wrap_realloc(void *old, size_t size)
{
    zelto::bench::givenBack(old);
    void *p = __real_realloc(old, size);
    // On failure with a nonzero size the old block is still live, so it is added back. A null
    // result for size 0 counts as freed. Each successful resize also adds one to the allocation
    // count.
    zelto::bench::taken(p != nullptr ? p : (size == 0 ? nullptr : old));
    return p;
}

void __wrap_free(void *p) { release(p); }

}  // extern "C"

void *operator new(size_t size) { return allocate(size); }
void *operator new[](size_t size) { return allocate(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void *operator new(size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void *operator new[](size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, size_t) noexcept { release(p); }
void operator delete[](void *p, size_t) noexcept { release(p); }
void operator delete(void *p, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, std::align_val_t) noexcept { release(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { release(p); }
