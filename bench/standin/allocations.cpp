// How many heap blocks one run of a network takes through the stand-in runtime: every
// malloc-family call of the process (OpenCV's included) is counted while the runs go, by
// defining the allocator's entry points in this program, which the shared libraries then call.
//
//   bench_standin_allocations [MODEL SIDE]   default: models/default/skin_smooth_256.onnx 256
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hnx.h"

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void *__libc_memalign(size_t align, size_t size);
}

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gBlocks{0};
void count()
{
    if (gCounting.load(std::memory_order_relaxed)) gBlocks.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void *malloc(size_t size)
{
    count();
    return __libc_malloc(size);
}
void *calloc(size_t n, size_t size)
{
    count();
    return __libc_calloc(n, size);
}
void *realloc(void *p, size_t size)
{
    count();
    return __libc_realloc(p, size);
}
void *aligned_alloc(size_t align, size_t size)
{
    count();
    return __libc_memalign(align, size);
}
int posix_memalign(void **p, size_t align, size_t size)
{
    count();
    *p = __libc_memalign(align, size);
    return *p != nullptr ? 0 : 12;
}
}

int main(int argc, char **argv)
{
    const std::string model = argc > 2 ? argv[1] : ZELTO_SOURCE_DIR "/models/default/skin_smooth_256.onnx";
    const uint32_t side = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 256;
    HnxNet *net = hnxNetCreate();
    HnxSession *session = nullptr;
    if (hnxNetSetThreadsNum(net, 1) != 0 || hnxNetLoadModelFromPath(net, model.c_str()) != 0 ||
        (session = hnxNetCreateSession(net, "count")) == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", model.c_str());
        return 1;
    }
    HnxTensor *in = hnxTensorCreate(1, side, side, 3, 1, HNX_DATA_UINT8, 1);
    HnxTensor *out = hnxTensorCreate(1, side, side, 3, 1, HNX_DATA_UINT8, 1);
    if (hnxTensorUpload(hnxSessionGetInputTensorByIndex(session, 0), in) != 0 ||
        hnxTensorUpload(hnxSessionGetOutputTensorByIndex(session, 0), out) != 0) {
        std::fprintf(stderr, "the tensors of %s are not %u x %u x 3\n", model.c_str(), side, side);
        return 1;
    }
    for (int i = 0; i < 3; ++i) hnxSessionRun(session);  // the first runs size OpenCV's buffers
    constexpr int kRuns = 20;
    gCounting = true;
    for (int i = 0; i < kRuns; ++i) hnxSessionRun(session);
    gCounting = false;
    std::printf("%s: %.1f heap blocks per run\n", model.c_str(), double(gBlocks.load()) / kRuns);
    hnxTensorDestroy(in);
    hnxTensorDestroy(out);
    hnxNetDestroy(net);
    return 0;
}
