// One handle set up as a benchmark case wants it, and the window of frames that the
// instruction counters measure (callgrind on x86, the qemu plugin on Arm).
#pragma once

#include "frame/runtime_switch.h"
#include "zelto_glimra.h"

namespace zelto::bench {

struct FrameSettings {
    int soften;
    bool colour;  // colour and white tables at level 60, or the colour switch off
    Runtime runtime;
};

// Create and Init for frames of width × height (NV21), then the settings by key.
BeautyHandle *openHandle(int32_t width, int32_t height, FrameSettings settings, const char *modelDir);
void closeHandle(BeautyHandle *handle);

}  // namespace zelto::bench

extern "C" {
// Runs Process frames times. Under callgrind (started with --instr-atstart=no) only this
// window is instrumented, on all threads; the qemu plugin counts from its entry to the call
// of benchFrameWindowEnd at its end.
void benchFrameWindow(BeautyHandle *handle, ProcParam *param, int frames);
void benchFrameWindowEnd(void);
}
