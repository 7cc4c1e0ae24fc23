// Helpers for driving a beauty handle through the public functions.
#pragma once

#include <string>

#include "support/guarded_buffer.h"
#include "zelto_glimra.h"

namespace zelto::test {

InitParam makeInitParam(int32_t logLevel, int32_t width, int32_t height, int32_t stride, int32_t format,
                        const char *modelDir = "/nonexistent-model-dir");

// Number of threads of this process.
int threadCount();

// The thread count before a test starts threads of its own. One thread is started and joined
// first, so that helper threads which runtimes start with the first thread (TSan's background
// thread, qemu's) are already counted.
int baselineThreadCount();

// The thread count once it equals expected, or after two seconds whatever it is then: a
// joined thread may leave the process's task list a moment after the join (seen under qemu).
int threadCountSettledAt(int expected);

}  // namespace zelto::test
