#include "support/sched_stub.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>

namespace {
std::atomic<int> gScheduling{0};
std::atomic<int> gAffinity{0};
}  // namespace

namespace zelto::test {
int schedulingCalls() { return gScheduling.load(); }
int affinityCalls() { return gAffinity.load(); }
}  // namespace zelto::test

// Defined in the program, these take the place of the C library's for the library objects
// linked into it; they change nothing and report success.
extern "C" int pthread_setschedparam(pthread_t, int, const sched_param *) noexcept
{
    ++gScheduling;
    return 0;
}

extern "C" int pthread_setaffinity_np(pthread_t, size_t, const cpu_set_t *) noexcept
{
    ++gAffinity;
    return 0;
}

extern "C" int sched_setaffinity(pid_t, size_t, const cpu_set_t *) noexcept
{
    ++gAffinity;
    return 0;
}
