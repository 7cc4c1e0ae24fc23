// Scheduling of the preview threads: first-in-first-out real-time policy at the highest
// priority, pinned to processors 4 to 7. Failures are ignored: the host may lack the rights.
#pragma once

#include <pthread.h>

namespace zelto {

void setRealtimePriority(pthread_t thread);
void pinToProcessors4To7(pthread_t thread);

}  // namespace zelto
