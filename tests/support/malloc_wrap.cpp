// Counts the C allocations of the objects linked into a program built with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=posix_memalign,--wrap=aligned_alloc
// (the library's objects are linked in statically), beside the operator new count.
#include <cstddef>

#include "support/alloc_count.h"

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *p, size_t size);
int __real_posix_memalign(void **out, size_t alignment, size_t size);
void *__real_aligned_alloc(size_t alignment, size_t size);

void *__wrap_malloc(size_t size)
{
    zelto::test::noteAllocation();
    return __real_malloc(size);
}
void *__wrap_calloc(size_t count, size_t size)
{
    zelto::test::noteAllocation();
    return __real_calloc(count, size);
}
void *__wrap_realloc(void *p, size_t size)
{
    zelto::test::noteAllocation();
    return __real_realloc(p, size);
}
int __wrap_posix_memalign(void **out, size_t alignment, size_t size)
{
    zelto::test::noteAllocation();
    return __real_posix_memalign(out, alignment, size);
}
void *__wrap_aligned_alloc(size_t alignment, size_t size)
{
    zelto::test::noteAllocation();
    return __real_aligned_alloc(alignment, size);
}
}
