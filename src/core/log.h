// The library's log: one process-wide level gates the messages of the tag "glimra"
// (errors from level 1, info from level 3); the tag "ZELTO_AISKIN" is printed at every level.
#pragma once

#include <cstdint>

#include "zeltolog.h"

namespace zelto {

enum LogPriority : int { kLogInfo = 4, kLogError = 6 };

void setLogLevel(int32_t level);
int32_t getLogLevel();

inline bool errorLogOn() { return getLogLevel() >= 1; }
inline bool infoLogOn() { return getLogLevel() >= 3; }

}  // namespace zelto

#define GLM_TAG "glimra"
#define AISKIN_TAG "ZELTO_AISKIN"

// The level is tested before the arguments are evaluated, so a filtered message costs nothing.
#define GLM_LOGE(...)                                                         \
    do {                                                                      \
        if (zelto::errorLogOn()) __z_android_log_print(zelto::kLogError, GLM_TAG, __VA_ARGS__); \
    } while (0)
#define GLM_LOGI(...)                                                        \
    do {                                                                     \
        if (zelto::infoLogOn()) __z_android_log_print(zelto::kLogInfo, GLM_TAG, __VA_ARGS__); \
    } while (0)
#define AISKIN_LOGE(...) __z_android_log_print(zelto::kLogError, AISKIN_TAG, __VA_ARGS__)
#define AISKIN_LOGI(...) __z_android_log_print(zelto::kLogInfo, AISKIN_TAG, __VA_ARGS__)
