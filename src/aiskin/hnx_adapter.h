// The adapter between the skin retouch and the inference runtime libhnx: one net and session
// per model file, packed BGR bytes in, packed BGR bytes out.
#pragma once

#include <cstdint>
#include <string>

#include "hnx.h"

namespace zelto {

struct ModelHandle {
    HnxNet *net = nullptr;
    HnxSession *session = nullptr;
    HnxTensor *sessionInput = nullptr;
    HnxTensor *hostInput = nullptr;
    std::string inputNodeName;
    HnxTensor *sessionOutput = nullptr;
    HnxTensor *hostOutput = nullptr;
    std::string outputNodeName;
};

// Device codes 0 to 3 exchange bytes with the runtime, code 4 single-precision values.
constexpr int32_t kFloatDevice = 4;

// Loads modelPath into a new net and session, warmed up and with host tensors bound to the
// session's input and output. Returns null on any failure, leaving nothing allocated.
ModelHandle *createModel(const char *outputNodeName, const char *modelPath,
                         const char *inputNodeName, int32_t deviceCode, int32_t frequencyHint,
                         const char *sessionName);
// Tears down *handleSlot and clears it; a null slot or handle does nothing. Returns 0.
int32_t releaseModel(ModelHandle **handleSlot);
// Runs the network on width × height × channels bytes of bgr; staging holds as many floats
// (device code 4 only). Returns 0, or -1 when the shapes do not match or the run fails.
int32_t forwardModel(ModelHandle *handle, const uint8_t *bgr, float *staging, int32_t width,
                     int32_t height, int32_t channels, int32_t deviceCode);
// Turn the output of the last run into bytes: dequantized (device codes 0 to 3) or scaled
// from 0..1 (device code 4). out receives channel × height × width bytes.
int32_t fetchQuantizedOutput(ModelHandle *handle, uint8_t *out);
int32_t fetchFloatOutput(ModelHandle *handle, uint8_t *out);

}  // namespace zelto
