#include "support/identity_hnx.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "onnx_shape.h"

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

namespace zelto::test::identity {

const char *hnxGetVersion(void) { return "1.0.10"; }

HnxNet *hnxNetCreate(void)
{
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
    if (net == nullptr || net->dims[1] == 0) return nullptr;
    net->session = std::make_unique<HnxSession>();
    std::copy(net->dims, net->dims + 4, net->session->input.dims);
    std::copy(net->dims, net->dims + 4, net->session->output.dims);
    return net->session.get();
}

void hnxNetReleaseSession(HnxNet *net, HnxSession *session)
{
    if (net != nullptr && net->session.get() == session) net->session.reset();
}

void hnxNetUnloadModel(HnxNet *) {}

void hnxNetDestroy(HnxNet *net)
{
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
namespace {
std::atomic<long> gRuns{0};
}  // namespace

long runCount() { return gRuns.load(); }

namespace {
std::atomic<long> gCallsBeforeFailure{0};
}  // namespace

void failRuntimeCall(long nth) { gCallsBeforeFailure.store(nth > 0 ? nth : 0); }

bool injectedFailure()
{
    long left = gCallsBeforeFailure.load();
    while (left > 0 && !gCallsBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

int32_t hnxSessionRun(HnxSession *s)
{
    gRuns.fetch_add(1);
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

// The storage of destroyed host tensors, a few per size, for the next tensor of that size: a
// program that initialises the library again and again (the fuzzer) is spared the page faults
// of fresh buffers. A reused buffer is zeroed like a fresh one.
namespace {
class StorageShelf {
public:
    std::vector<uint8_t> take(size_t bytes)
    {
        std::vector<uint8_t> storage;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto kept = shelf_.find(bytes);
            if (kept != shelf_.end()) {
                storage = std::move(kept->second);
                shelf_.erase(kept);
            }
        }
        storage.assign(bytes, 0);
        return storage;
    }
    // Out of memory for the shelf's entry, the storage is simply freed.
    void give(std::vector<uint8_t> &&storage) noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!storage.empty() && shelf_.count(storage.size()) < kPerSize) {
            try {
                shelf_.emplace(storage.size(), std::move(storage));
            } catch (const std::bad_alloc &) {
            }
        }
    }

private:
    static constexpr size_t kPerSize = 4;
    std::mutex mutex_;
    std::multimap<size_t, std::vector<uint8_t>> shelf_;
};

StorageShelf &storageShelf()
{
    static StorageShelf *shelf = new StorageShelf();  // never destroyed: tensors may outlive main
    return *shelf;
}
}  // namespace

HnxTensor *hnxTensorCreate(uint32_t b, uint32_t h, uint32_t w, uint32_t c, int32_t, int32_t type, int32_t)
{
    if (type != HNX_DATA_UINT8 && type != HNX_DATA_FLOAT32) return nullptr;
    auto t = std::make_unique<HnxTensor>();
    const uint32_t dims[4] = {b, h, w, c};
    std::copy(dims, dims + 4, t->dims);
    t->dataType = type;
    t->storage = storageShelf().take(t->count() * t->elementBytes());
    return t.release();
}

void hnxTensorDestroy(HnxTensor *t)
{
    if (t != nullptr) storageShelf().give(std::move(t->storage));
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

}  // namespace zelto::test::identity

