/*
 * Requests a scheduling policy and a processor set for the thread passed in.
 */
#include "api/thread_setup.h"

#include <sched.h>
#include <unistd.h>

namespace zelto {

void setRealtimePriority(pthread_t thread)
{
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    (void)pthread_setschedparam(thread, SCHED_FIFO, &param);
}

void pinToProcessors4To7(pthread_t thread)
{
    long configured = sysconf(_SC_NPROCESSORS_CONF);
    if (configured <= 0) {
        configured = 8;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    // With 6 configured processors the set is {4, 5}; with 4 or fewer it stays empty, which the
    // kernel refuses, leaving the affinity unchanged.
    for (long cpu = 4; cpu <= 7 && cpu < configured; ++cpu) {
        CPU_SET(cpu, &set);
    }
    (void)pthread_setaffinity_np(thread, sizeof set, &set);
}

}  // namespace zelto
