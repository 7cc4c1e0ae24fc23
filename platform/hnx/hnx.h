/* The inference runtime libhnx as this library uses it: a net loads one model file, a session
 * of the net runs it, and tensors carry its input and output. Session tensors belong to the
 * session; host tensors are made by the caller and bound to a session tensor by hnxTensorUpload,
 * after which the session reads its input from, and writes its output to, the host buffer.
 * Dimensions are batch × height × width × channel. Functions returning int32_t give 0 on
 * success. */
#ifndef ZELTO_HNX_H
#define ZELTO_HNX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HNX_API __attribute__((visibility("default")))

typedef struct HnxNet HnxNet;
typedef struct HnxSession HnxSession;
typedef struct HnxTensor HnxTensor;

/* Data-type codes of host tensors. */
enum { HNX_DATA_UINT8 = 2, HNX_DATA_FLOAT32 = 8 };

HNX_API const char *hnxGetVersion(void);

HNX_API HnxNet *hnxNetCreate(void);
HNX_API int32_t hnxNetSetAllocateOutput(HnxNet *net, int32_t allocate);
HNX_API int32_t hnxNetSetPowerMode(HnxNet *net, int32_t mode);
HNX_API int32_t hnxNetSetFrequencyHint(HnxNet *net, int32_t hint);
HNX_API int32_t hnxNetSetInferenceType(HnxNet *net, int32_t type);
HNX_API int32_t hnxNetSetThreadsNum(HnxNet *net, int32_t threads);
HNX_API int32_t hnxNetLoadModelFromPath(HnxNet *net, const char *path);
HNX_API HnxSession *hnxNetCreateSession(HnxNet *net, const char *name);
HNX_API void hnxNetReleaseSession(HnxNet *net, HnxSession *session);
HNX_API void hnxNetUnloadModel(HnxNet *net);
/* Also releases the sessions of the net that are still open. */
HNX_API void hnxNetDestroy(HnxNet *net);

HNX_API HnxTensor *hnxSessionGetInputTensorByIndex(HnxSession *session, uint32_t index);
HNX_API HnxTensor *hnxSessionGetOutputTensorByIndex(HnxSession *session, uint32_t index);
HNX_API int32_t hnxSessionWarmup(HnxSession *session);
HNX_API int32_t hnxSessionRun(HnxSession *session);
HNX_API int32_t hnxSessionCooldown(HnxSession *session);

HNX_API uint32_t hnxTensorGetBatch(const HnxTensor *tensor);
HNX_API uint32_t hnxTensorGetHeight(const HnxTensor *tensor);
HNX_API uint32_t hnxTensorGetWidth(const HnxTensor *tensor);
HNX_API uint32_t hnxTensorGetChannel(const HnxTensor *tensor);
HNX_API HnxTensor *hnxTensorCreate(uint32_t batch, uint32_t height, uint32_t width, uint32_t channel,
                                   int32_t layout, int32_t dataType, int32_t memoryKind);
HNX_API void hnxTensorDestroy(HnxTensor *host);
HNX_API int32_t hnxTensorUpload(HnxTensor *sessionTensor, HnxTensor *host);
HNX_API int32_t hnxTensorDownload(HnxTensor *sessionTensor, HnxTensor *host);
HNX_API void *hnxTensorGetHostBuffer(HnxTensor *host);
HNX_API int32_t hnxTensorGetZeroPoint(const HnxTensor *tensor, int32_t *zeroPoint);
HNX_API int32_t hnxTensorGetScale(const HnxTensor *tensor, float *scale);

#ifdef __cplusplus
}
#endif

#endif
