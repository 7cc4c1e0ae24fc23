/*
 * Formats each log call into text and appends it to one global list, which the query functions
 * search. A mutex guards the list because the library may log from several threads.
 */
#include "support/log_capture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zelto::test {
namespace {
std::mutex gMutex;
std::vector<LogLine> gLines;
}  // namespace

void clearLog()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
}

std::vector<LogLine> capturedLog()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gLines;
}

bool logContains(int priority, const std::string &tag, const std::string &text)
{
    // Searches a copy, so the lock is not held while comparing and logging can go on.
    for (const LogLine &line : capturedLog()) {
        if (line.priority == priority && line.tag == tag && line.text == text) {
            return true;
        }
    }
    return false;
}

int logCount(const std::string &text)
{
    int count = 0;
    for (const LogLine &line : capturedLog()) {
        count += line.text == text ? 1 : 0;
    }
    return count;
}

}  // namespace zelto::test

extern "C" __attribute__((visibility("default"))) int __z_android_log_print(int prio, const char *tag,
                                                                          const char *fmt, ...)
{
    // Longer messages are cut to 2047 characters, so an expected text must be no longer than that.
    char text[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(zelto::test::gMutex);
    zelto::test::gLines.push_back({prio, tag ? tag : "", text});
    return 0;
}
