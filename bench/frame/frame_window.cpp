/*
 * Sets up a beauty handle for a benchmark and runs a measured series of frames on it. The runtime
 * is chosen before the handle exists, and the settings follow its initialisation. The measured
 * window switches Callgrind on just around the frames, then calls an empty function that marks its
 * end.
 */
#include "frame/frame_window.h"

#include <pthread.h>
#include <sched.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace zelto::bench {

namespace {

constexpr int kColourLevel = 60;
constexpr int kWhiteLevel = 60;

void setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data{};
    data.value = value;
    zeltoGlimraSetParam(handle, key, &data);
}

}  // namespace

BeautyHandle *openHandle(int32_t width, int32_t height, FrameSettings settings, const char *modelDir)
{
    useRuntime(settings.runtime);
    BeautyHandle *handle = zeltoGlimraCreate();
    InitParam init{};
    init.logLevel = 0;
    init.modelDir = modelDir;
    init.width = width;
    init.height = height;
    init.stride = width;
    init.format = kZEImageFormat_NV21;
    zeltoGlimraInit(handle, &init);
    // Init gives the calling thread the real-time policy (and pins it to CPUs 4 to 7). On a
    // shared machine the benchmark loop runs at normal priority on those CPUs instead.
    const sched_param normal{};
    // SCHED_OTHER accepts only priority 0, hence the zeroed parameter.
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    setValue(handle, kZEzglm_skinSoften_switch, 1);
    setValue(handle, kZEzglm_skinSoften_level, settings.soften);
    setValue(handle, kZEzglm_skinColor_switch, settings.colour ? 1 : 0);
    // With colour off the levels are zeroed as well as the switch.
    setValue(handle, kZEzglm_color_level, settings.colour ? kColourLevel : 0);
    setValue(handle, kZEzglm_white_level, settings.colour ? kWhiteLevel : 0);
    return handle;
}

void closeHandle(BeautyHandle *handle)
{
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
}

}  // namespace zelto::bench

extern "C" {

// Kept out of line and with C linkage, so tools can find it by its plain name.
__attribute__((noinline)) void benchFrameWindow(BeautyHandle *handle, ProcParam *param, int frames)
{
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < frames; ++i) {
        zeltoGlimraProcess(handle, param);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    benchFrameWindowEnd();
}

// The empty asm statement keeps the compiler from removing calls to this bodiless function.
__attribute__((noinline)) void benchFrameWindowEnd(void) { asm volatile(""); }

}  // extern "C"
