#include "frame/runtime_switch.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/heap_meter.h"
#include "hnx.h"
#include "onnx_shape.h"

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

// The identity runtime's objects. In stand-in mode the pointers are the stand-in's own and
// are never looked into here.
struct HnxTensor {
    uint32_t dims[4] = {};  // batch, height, width, channel
    int32_t dataType = 0;
    std::vector<uint8_t> storage;  // host tensors
    HnxTensor *bound = nullptr;    // session tensors: the bound host tensor

    size_t count() const { return size_t{dims[0]} * dims[1] * dims[2] * dims[3]; }
    size_t elementBytes() const { return dataType == HNX_DATA_FLOAT32 ? 4 : 1; }
};

struct HnxSession {
    HnxTensor input, output;
};

struct HnxNet {
    uint32_t dims[4] = {1, 0, 0, 0};
    std::unique_ptr<HnxSession> session;
};

namespace zelto::bench {

namespace {

Runtime gRuntime = Runtime::kIdentity;

struct StandIn {
#define ZELTO_HNX_POINTER(result, name, params, args) result(*name) params = nullptr;
    ZELTO_HNX_FUNCTIONS(ZELTO_HNX_POINTER)
#undef ZELTO_HNX_POINTER
};

const StandIn &standIn()
{
    static const StandIn table = [] {
        StandIn t;
#ifdef ZELTO_HNX_STANDIN_PATH
        void *library = dlopen(ZELTO_HNX_STANDIN_PATH, RTLD_NOW | RTLD_LOCAL);
#else
        void *library = nullptr;  // a build without the stand-in (the Arm cross build)
#endif
        if (library == nullptr) {
            std::fprintf(stderr, "cannot load the stand-in runtime: %s\n", dlerror());
            std::exit(1);
        }
#define ZELTO_HNX_LOOKUP(result, name, params, args) \
    t.name = reinterpret_cast<result(*) params>(dlsym(library, #name));
        ZELTO_HNX_FUNCTIONS(ZELTO_HNX_LOOKUP)
#undef ZELTO_HNX_LOOKUP
        return t;
    }();
    return table;
}

}  // namespace

void useRuntime(Runtime runtime) { gRuntime = runtime; }

const char *runtimeName(Runtime runtime) { return runtime == Runtime::kIdentity ? "identity" : "standin"; }

}  // namespace zelto::bench

// The identity runtime. Its tensors are runtime memory, kept out of the handle's figures.
namespace identity {

using zelto::bench::UncountedScope;

const char *hnxGetVersion(void) { return "1.0.10"; }

HnxNet *hnxNetCreate(void)
{
    UncountedScope uncounted;
    return new HnxNet();
}

int32_t hnxNetSetAllocateOutput(HnxNet *, int32_t) { return 0; }
int32_t hnxNetSetPowerMode(HnxNet *, int32_t) { return 0; }
int32_t hnxNetSetFrequencyHint(HnxNet *, int32_t) { return 0; }
int32_t hnxNetSetInferenceType(HnxNet *, int32_t) { return 0; }
int32_t hnxNetSetThreadsNum(HnxNet *, int32_t) { return 0; }

// The ONNX input is N × C × H × W; the tensors present N × H × W × C.
int32_t hnxNetLoadModelFromPath(HnxNet *net, const char *path)
{
    UncountedScope uncounted;
    std::vector<int> shape;
    if (net == nullptr || path == nullptr || !hnx::readOnnxInputShape(path, &shape) || shape.size() != 4) {
        return -1;
    }
    const uint32_t dims[4] = {uint32_t(shape[0]), uint32_t(shape[2]), uint32_t(shape[3]), uint32_t(shape[1])};
    std::copy(dims, dims + 4, net->dims);
    return 0;
}

HnxSession *hnxNetCreateSession(HnxNet *net, const char *)
{
    UncountedScope uncounted;
    if (net == nullptr || net->dims[1] == 0) return nullptr;
    net->session = std::make_unique<HnxSession>();
    std::copy(net->dims, net->dims + 4, net->session->input.dims);
    std::copy(net->dims, net->dims + 4, net->session->output.dims);
    return net->session.get();
}

void hnxNetReleaseSession(HnxNet *net, HnxSession *session)
{
    UncountedScope uncounted;
    if (net != nullptr && net->session.get() == session) net->session.reset();
}

void hnxNetUnloadModel(HnxNet *) {}

void hnxNetDestroy(HnxNet *net)
{
    UncountedScope uncounted;
    delete net;
}

HnxTensor *hnxSessionGetInputTensorByIndex(HnxSession *s, uint32_t i)
{
    return s != nullptr && i == 0 ? &s->input : nullptr;
}

HnxTensor *hnxSessionGetOutputTensorByIndex(HnxSession *s, uint32_t i)
{
    return s != nullptr && i == 0 ? &s->output : nullptr;
}

int32_t hnxSessionWarmup(HnxSession *s) { return s != nullptr ? 0 : -1; }

// Output = input: the bound host buffers are copied, converting between bytes and values
// (bytes b ↔ values b / 255) when their types differ.
int32_t hnxSessionRun(HnxSession *s)
{
    if (s == nullptr || s->input.bound == nullptr || s->output.bound == nullptr) return -1;
    const HnxTensor &in = *s->input.bound;
    HnxTensor &out = *s->output.bound;
    if (in.count() != out.count()) return -1;
    if (in.dataType == out.dataType) {
        std::memcpy(out.storage.data(), in.storage.data(), in.storage.size());
        return 0;
    }
    const size_t n = in.count();
    if (in.dataType == HNX_DATA_UINT8) {
        auto *to = reinterpret_cast<float *>(out.storage.data());
        for (size_t i = 0; i < n; ++i) to[i] = in.storage[i] / 255.0f;
    } else {
        const auto *from = reinterpret_cast<const float *>(in.storage.data());
        for (size_t i = 0; i < n; ++i) {
            out.storage[i] = static_cast<uint8_t>(std::clamp(from[i] * 255.0f + 0.5f, 0.0f, 255.0f));
        }
    }
    return 0;
}

int32_t hnxSessionCooldown(HnxSession *s) { return s != nullptr ? 0 : -1; }

uint32_t hnxTensorGetBatch(const HnxTensor *t) { return t != nullptr ? t->dims[0] : 0; }
uint32_t hnxTensorGetHeight(const HnxTensor *t) { return t != nullptr ? t->dims[1] : 0; }
uint32_t hnxTensorGetWidth(const HnxTensor *t) { return t != nullptr ? t->dims[2] : 0; }
uint32_t hnxTensorGetChannel(const HnxTensor *t) { return t != nullptr ? t->dims[3] : 0; }

HnxTensor *hnxTensorCreate(uint32_t b, uint32_t h, uint32_t w, uint32_t c, int32_t, int32_t type, int32_t)
{
    UncountedScope uncounted;
    if (type != HNX_DATA_UINT8 && type != HNX_DATA_FLOAT32) return nullptr;
    auto *t = new HnxTensor();
    const uint32_t dims[4] = {b, h, w, c};
    std::copy(dims, dims + 4, t->dims);
    t->dataType = type;
    t->storage.assign(t->count() * t->elementBytes(), 0);
    return t;
}

void hnxTensorDestroy(HnxTensor *t)
{
    UncountedScope uncounted;
    delete t;
}

int32_t hnxTensorUpload(HnxTensor *s, HnxTensor *h)
{
    if (s == nullptr || h == nullptr || s->count() != h->count()) return -1;
    s->bound = h;
    return 0;
}

// The run wrote the output into the bound host tensor already.
int32_t hnxTensorDownload(HnxTensor *s, HnxTensor *h) { return s != nullptr && h != nullptr ? 0 : -1; }

void *hnxTensorGetHostBuffer(HnxTensor *t) { return t != nullptr ? t->storage.data() : nullptr; }

int32_t hnxTensorGetZeroPoint(const HnxTensor *t, int32_t *z)
{
    if (t == nullptr || z == nullptr) return -1;
    *z = 0;
    return 0;
}

int32_t hnxTensorGetScale(const HnxTensor *t, float *s)
{
    if (t == nullptr || s == nullptr) return -1;
    *s = 1.0f / 255.0f;
    return 0;
}

}  // namespace identity

extern "C" {
#define ZELTO_HNX_DISPATCH(result, name, params, args)                                   \
    result name params                                                                   \
    {                                                                                    \
        return zelto::bench::gRuntime == zelto::bench::Runtime::kStandIn                 \
                   ? zelto::bench::standIn().name args                                   \
                   : identity::name args;                                                \
    }
ZELTO_HNX_FUNCTIONS(ZELTO_HNX_DISPATCH)
#undef ZELTO_HNX_DISPATCH
}
