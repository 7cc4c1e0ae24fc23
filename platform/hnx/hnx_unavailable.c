/* libhnx where no inference back end is built (the Arm cross build has no OpenCV): it reports
 * no version and creates no net, so the library links and starts and its model creation fails
 * with "Fail to hnxNetCreate!". Every other function gives its error result. */
#include <stddef.h>

#include "hnx.h"

/* A caller must test for NULL before printing the version, since passing it to %s is undefined. */
const char *hnxGetVersion(void) { return NULL; }
HnxNet *hnxNetCreate(void) { return NULL; }
/* The header promises 0 on success, so -1 marks failure here and in the setters below. The void
   casts keep the unused parameters from raising warnings. */
int32_t hnxNetSetAllocateOutput(HnxNet *net, int32_t allocate) { (void)net; (void)allocate; return -1; }
int32_t hnxNetSetPowerMode(HnxNet *net, int32_t mode) { (void)net; (void)mode; return -1; }
int32_t hnxNetSetFrequencyHint(HnxNet *net, int32_t hint) { (void)net; (void)hint; return -1; }
int32_t hnxNetSetInferenceType(HnxNet *net, int32_t type) { (void)net; (void)type; return -1; }
int32_t hnxNetSetThreadsNum(HnxNet *net, int32_t threads) { (void)net; (void)threads; return -1; }
int32_t hnxNetLoadModelFromPath(HnxNet *net, const char *path) { (void)net; (void)path; return -1; }
/* NULL is also what the OpenCV back end returns for a net without a loaded model, so one check in
   the caller covers both builds. */
HnxSession *hnxNetCreateSession(HnxNet *net, const char *name) { (void)net; (void)name; return NULL; }
/* No session or net is ever handed out here, so the release functions have nothing to free and
   cleanup code may call them with NULL. */
void hnxNetReleaseSession(HnxNet *net, HnxSession *session) { (void)net; (void)session; }
void hnxNetUnloadModel(HnxNet *net) { (void)net; }
void hnxNetDestroy(HnxNet *net) { (void)net; }
HnxTensor *hnxSessionGetInputTensorByIndex(HnxSession *session, uint32_t index) { (void)session; (void)index; return NULL; }
HnxTensor *hnxSessionGetOutputTensorByIndex(HnxSession *session, uint32_t index) { (void)session; (void)index; return NULL; }
int32_t hnxSessionWarmup(HnxSession *session) { (void)session; return -1; }
int32_t hnxSessionRun(HnxSession *session) { (void)session; return -1; }
int32_t hnxSessionCooldown(HnxSession *session) { (void)session; return -1; }
/* A zero dimension makes an element count computed from these getters zero. */
uint32_t hnxTensorGetBatch(const HnxTensor *tensor) { (void)tensor; return 0; }
uint32_t hnxTensorGetHeight(const HnxTensor *tensor) { (void)tensor; return 0; }
uint32_t hnxTensorGetWidth(const HnxTensor *tensor) { (void)tensor; return 0; }
uint32_t hnxTensorGetChannel(const HnxTensor *tensor) { (void)tensor; return 0; }
/* No host tensor comes into being, so the caller owns nothing and hnxTensorDestroy can stay empty. */
HnxTensor *hnxTensorCreate(uint32_t batch, uint32_t height, uint32_t width, uint32_t channel,
                           int32_t layout, int32_t dataType, int32_t memoryKind) {
    (void)batch; (void)height; (void)width; (void)channel; (void)layout; (void)dataType; (void)memoryKind;
    return NULL;
}
void hnxTensorDestroy(HnxTensor *host) { (void)host; }
int32_t hnxTensorUpload(HnxTensor *sessionTensor, HnxTensor *host) { (void)sessionTensor; (void)host; return -1; }
int32_t hnxTensorDownload(HnxTensor *sessionTensor, HnxTensor *host) { (void)sessionTensor; (void)host; return -1; }
/* Callers must check for NULL before copying pixels in. */
void *hnxTensorGetHostBuffer(HnxTensor *host) { (void)host; return NULL; }
/* The target of zeroPoint is left unwritten, as is that of scale below, so a caller must check the
   result before reading either. */
int32_t hnxTensorGetZeroPoint(const HnxTensor *tensor, int32_t *zeroPoint) { (void)tensor; (void)zeroPoint; return -1; }
int32_t hnxTensorGetScale(const HnxTensor *tensor, float *scale) { (void)tensor; (void)scale; return -1; }
