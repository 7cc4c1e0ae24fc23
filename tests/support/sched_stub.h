// Test programs that link sched_stub.cpp replace the thread scheduling calls that Init makes
// (real-time policy, pinning to CPUs 4 to 7) by ones that only count: a test host must not
// put its own threads, or a fuzzer's, on real-time cores.
#pragma once

namespace zelto::test {

// Calls of pthread_setschedparam and of pthread_setaffinity_np / sched_setaffinity so far.
int schedulingCalls();
int affinityCalls();

}  // namespace zelto::test
