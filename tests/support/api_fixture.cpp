#include "support/api_fixture.h"

#include <dirent.h>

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
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

}  // namespace zelto::test
