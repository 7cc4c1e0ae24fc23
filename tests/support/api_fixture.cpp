/*
 * Fills init parameters and counts this process's threads from the kernel's task list, so tests
 * can compare the count before and after they start threads. The two waiting functions poll
 * threadCount and, when time runs out, return the last count without reporting an error.
 */
#include "support/api_fixture.h"

#include <dirent.h>

#include <chrono>
#include <thread>

namespace zelto::test {

InitParam makeInitParam(int32_t logLevel, int32_t width, int32_t height, int32_t stride, int32_t format,
                        const char *modelDir)
{
    InitParam param{};
    param.logLevel = logLevel;
    param.modelDir = modelDir;
    param.width = width;
    param.height = height;
    param.stride = stride;
    param.format = format;
    return param;
}

int threadCount()
{
    int count = 0;
    if (DIR *dir = opendir("/proc/self/task")) {
        while (dirent *entry = readdir(dir)) {
            // Skips "." and ".."; the other entries are named by numeric thread ids.
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

int baselineThreadCount()
{
    std::thread([] {}).join();
    // The joined thread may linger for a moment: take the count once it stops changing.
    int count = threadCount();
    // Two equal counts 5 ms apart end the wait, and 200 rounds bound it to about a second.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int now = threadCount();
        if (now == count) {
            break;
        }
        count = now;
    }
    return count;
}

int threadCountSettledAt(int expected)
{
    int count = threadCount();
    for (int i = 0; i < 2000 && count != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = threadCount();
    }
    return count;
}

}  // namespace zelto::test
