/*
 * Replaces the platform's log function with one that formats each message on the stack and bumps
 * atomic counters, so it takes no lock and any thread may log.
 */
#include "support/quiet_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<long> gErrors{0};
std::atomic<long> gLines{0};
}  // namespace

namespace zelto::test {
long quietErrorLines() { return gErrors.load(); }
long quietLines() { return gLines.load(); }
}  // namespace zelto::test

extern "C" __attribute__((visibility("default"))) int __z_android_log_print(int prio, const char *, const char *fmt,
                                                                          ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    ++gLines;
    // An error counts in both totals.
    if (prio == 6) {
        ++gErrors;
    }
    return 0;
}
