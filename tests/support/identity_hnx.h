// An inference runtime whose network is the identity: the output is the input, copied (bytes
// b and values b / 255 when the two tensors' types differ). It reads each model's input shape
// from the ONNX file and loads nothing else. A frame on it costs the library's own CPU work
// alone, and a run allocates nothing; programs put its functions in place of libhnx's.
#pragma once

#include <cstdint>

#include "hnx.h"

// Every libhnx function: result, name, parameters, arguments.
#define ZELTO_HNX_FUNCTIONS(X)                                                                       \
    X(const char *, hnxGetVersion, (void), ())                                                       \
    X(HnxNet *, hnxNetCreate, (void), ())                                                            \
    X(int32_t, hnxNetSetAllocateOutput, (HnxNet * n, int32_t v), (n, v))                             \
    X(int32_t, hnxNetSetPowerMode, (HnxNet * n, int32_t v), (n, v))                                  \
    X(int32_t, hnxNetSetFrequencyHint, (HnxNet * n, int32_t v), (n, v))                              \
    X(int32_t, hnxNetSetInferenceType, (HnxNet * n, int32_t v), (n, v))                              \
    X(int32_t, hnxNetSetThreadsNum, (HnxNet * n, int32_t v), (n, v))                                 \
    X(int32_t, hnxNetLoadModelFromPath, (HnxNet * n, const char *path), (n, path))                   \
    X(HnxSession *, hnxNetCreateSession, (HnxNet * n, const char *name), (n, name))                  \
    X(void, hnxNetReleaseSession, (HnxNet * n, HnxSession *s), (n, s))                               \
    X(void, hnxNetUnloadModel, (HnxNet * n), (n))                                                    \
    X(void, hnxNetDestroy, (HnxNet * n), (n))                                                        \
    X(HnxTensor *, hnxSessionGetInputTensorByIndex, (HnxSession * s, uint32_t i), (s, i))            \
    X(HnxTensor *, hnxSessionGetOutputTensorByIndex, (HnxSession * s, uint32_t i), (s, i))           \
    X(int32_t, hnxSessionWarmup, (HnxSession * s), (s))                                              \
    X(int32_t, hnxSessionRun, (HnxSession * s), (s))                                                 \
    X(int32_t, hnxSessionCooldown, (HnxSession * s), (s))                                            \
    X(uint32_t, hnxTensorGetBatch, (const HnxTensor *t), (t))                                        \
    X(uint32_t, hnxTensorGetHeight, (const HnxTensor *t), (t))                                       \
    X(uint32_t, hnxTensorGetWidth, (const HnxTensor *t), (t))                                        \
    X(uint32_t, hnxTensorGetChannel, (const HnxTensor *t), (t))                                      \
    X(HnxTensor *, hnxTensorCreate,                                                                  \
      (uint32_t b, uint32_t h, uint32_t w, uint32_t c, int32_t layout, int32_t type, int32_t memory), \
      (b, h, w, c, layout, type, memory))                                                            \
    X(void, hnxTensorDestroy, (HnxTensor * t), (t))                                                  \
    X(int32_t, hnxTensorUpload, (HnxTensor * s, HnxTensor *h), (s, h))                               \
    X(int32_t, hnxTensorDownload, (HnxTensor * s, HnxTensor *h), (s, h))                             \
    X(void *, hnxTensorGetHostBuffer, (HnxTensor * t), (t))                                          \
    X(int32_t, hnxTensorGetZeroPoint, (const HnxTensor *t, int32_t *z), (t, z))                      \
    X(int32_t, hnxTensorGetScale, (const HnxTensor *t, float *s), (t, s))

namespace zelto::test::identity {
#define ZELTO_HNX_DECLARE(result, name, params, args) result name params;
ZELTO_HNX_FUNCTIONS(ZELTO_HNX_DECLARE)
#undef ZELTO_HNX_DECLARE

// Number of network runs so far, so a test can tell that the retouch reached the network.
long runCount();

// The n-th call of a runtime function that reports success or failure, counted from now,
// fails (n >= 1; 0 clears a pending failure). Only that call fails.
void failRuntimeCall(long nth);
// Counts one such call; true when it is the one to fail.
bool injectedFailure();
}  // namespace zelto::test::identity
