/*
 * Replaces the global allocation operators of the program with ones that report to a counter and
 * then take memory from the C heap. The throwing forms go through two helpers, one for plain and
 * one for aligned requests, and the nothrow forms build on the throwing path. Starting and
 * stopping a count only switches an atomic flag, so memory may be obtained before a count and
 * released during or after it.
 */
#include "support/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace zelto::test {
namespace {
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gCount{0};

void *allocate(std::size_t size)
{
    // Counted before the attempt, so a request that fails counts as well.
    noteAllocation();
    // malloc(0) may return null, which would look like exhausted memory here; one byte avoids
    // that.
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void *allocateAligned(std::size_t size, std::align_val_t align)
{
    noteAllocation();
    const std::size_t alignment = static_cast<std::size_t>(align);
    // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 become 128.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (void *p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) {
        return p;
    }
    throw std::bad_alloc();
}
}  // namespace

void startAllocationCount()
{
    // Cleared before the flag is raised, so the reset cannot wipe out allocations of the new
    // count.
    gCount = 0;
    gCounting = true;
}

int64_t stopAllocationCount()
{
    gCounting = false;
    return gCount.load();
}

void noteAllocation()
{
    // Relaxed order is enough: the counter publishes no other data.
    if (gCounting.load(std::memory_order_relaxed)) {
        gCount.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace zelto::test

using zelto::test::allocate;
using zelto::test::allocateAligned;

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void *operator new(std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void *operator new[](std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
