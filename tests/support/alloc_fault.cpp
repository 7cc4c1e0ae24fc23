/*
 * Makes a chosen allocation of one thread fail, whether it comes through operator new or through
 * the wrapped C functions. Both routes ask the same countdown, which is armed for the calling
 * thread and stays in force until disarmed. Operator new then goes straight to the real allocator,
 * so one request is counted once. Failure takes the form each interface promises: an exception, a
 * null pointer or an error code.
 */
#include "support/alloc_fault.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// The __real_ and __wrap_ names belong to the linker's --wrap option: calls to malloc arrive at
// __wrap_malloc, and __real_malloc leads to the C library.
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *p, size_t size);
int __real_posix_memalign(void **out, size_t alignment, size_t size);
void *__real_aligned_alloc(size_t alignment, size_t size);
}

namespace zelto::test {
namespace {

// The armed failure: the thread it is armed on (other threads never see it), the allocations
// left before the failing one, whether every later one fails too.
std::atomic<bool> gArmed{false};
// Written while gArmed is false and published by its release store. Past the thread check, only
// the armed thread touches the counters, so they need no atomics.
pthread_t gThread{};
uint32_t gCountdown = 0;
bool gPersist = false;
bool gFailing = false;
bool gFailed = false;

// True when this allocation is to fail.
bool failNow()
{
    // The flag is loaded first, with acquire, so that gThread is read as the arming call left it.
    // Allocations of other threads do not move the countdown.
    if (!gArmed.load(std::memory_order_acquire) || !pthread_equal(pthread_self(), gThread)) return false;
    if (gFailing) return true;
    // Zero means a single failure has already been spent; later allocations succeed.
    if (gCountdown == 0) return false;
    // With nth = 3 the count goes to 2 and 1 for two successes, and the third call reaches 0 and
    // fails.
    if (--gCountdown > 0) return false;
    gFailing = gPersist;
    gFailed = true;
    return true;
}

void *allocate(std::size_t size)
{
    if (failNow()) throw std::bad_alloc();
    // Calling malloc here could enter the wrapper and count the same request twice.
    if (void *p = __real_malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void *allocateAligned(std::size_t size, std::align_val_t align)
{
    if (failNow()) throw std::bad_alloc();
    const std::size_t alignment = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (void *p = __real_aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Arms the calling thread only, so it must be called on the thread whose allocations are to fail.
// Arming again starts a fresh countdown.
void armAllocationFailure(uint32_t nth, bool persist)
{
    gArmed.store(false, std::memory_order_release);
    gThread = pthread_self();
    // Zero is taken as 1, because a countdown of zero reads as already spent and would never fail.
    gCountdown = nth == 0 ? 1 : nth;
    gPersist = persist;
    gFailing = false;
    gFailed = false;
    gArmed.store(true, std::memory_order_release);
}

// Returns whether the failure was reached; false means the armed thread made fewer than nth
// allocations. The result stays until the next arming.
bool disarmAllocationFailure()
{
    gArmed.store(false, std::memory_order_release);
    return gFailed;
}

}  // namespace zelto::test

using zelto::test::allocate;
using zelto::test::allocateAligned;

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    // An injected failure reaches nothrow callers as null, just like a real one.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void *operator new(std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void *operator new[](std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void *operator new(std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept
{
    try {
        return allocateAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t &tag) noexcept
{
    return operator new(size, align, tag);
}
// Blocks from both helpers come from the C heap, so free suits every form and size and alignment
// can be ignored.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// The C allocations of the objects linked into the program (the library's among them).
extern "C" {
void *__wrap_malloc(size_t size)
{
    if (zelto::test::failNow()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_malloc(size);
}
void *__wrap_calloc(size_t count, size_t size)
{
    if (zelto::test::failNow()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_calloc(count, size);
}
void *__wrap_realloc(void *p, size_t size)
{
    // Failing before the real call leaves the old block valid and still owned by the caller.
    if (zelto::test::failNow()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_realloc(p, size);
}
int __wrap_posix_memalign(void **out, size_t alignment, size_t size)
{
    // posix_memalign reports through its return value, so errno is left alone and out is not
    // written.
    if (zelto::test::failNow()) return ENOMEM;
    return __real_posix_memalign(out, alignment, size);
}
void *__wrap_aligned_alloc(size_t alignment, size_t size)
{
    if (zelto::test::failNow()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_aligned_alloc(alignment, size);
}
}
