// Short waits for another thread, watched without a lock.
#pragma once

#include <thread>

namespace zelto {

// Tells the core that this is a wait loop (a hint only).
inline void relaxCore()
{
#if defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#elif defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until done() holds, for work that another running thread is about to finish: a few
// thousand hints to the core, then a yield of the processor on every round, so that a thread
// that waits on a busy machine lets the one it waits for run.
template <typename Done>
void spinUntil(Done done)
{
    for (int round = 0; !done(); ++round) {
        if (round < 4096) {
            relaxCore();
        } else {
            std::this_thread::yield();
        }
    }
}

}  // namespace zelto
