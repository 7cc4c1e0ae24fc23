// Stand-in for the inference runtime libhnx: runs ONNX networks with OpenCV's DNN module.
//
// A network takes and gives N × C × H × W values; its session tensors present them as
// N × H × W × C (packed pixels, the layout of the host buffers) and the run converts between
// the two. A host tensor of data-type code 2 holds bytes: the network is fed byte / 255 and its
// output is quantised back to bytes with the scale 1/255 and zero point 0 that the session
// tensors report. Code 8 holds single-precision values, passed unchanged. Every handle is looked
// up in a registry before use, so null, released or foreign pointers give an error result.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/shape_utils.hpp>

#include "hnx.h"
#include "onnx_shape.h"

namespace {

constexpr char kVersion[] = "1.1.0";
constexpr float kScale = 1.0f / 255.0f;
constexpr int32_t kZeroPoint = 0;
constexpr uint64_t kMaxElements = uint64_t{1} << 28;

}  // namespace

struct HnxTensor {
    HnxSession *session = nullptr;  // null for host tensors
    uint32_t dims[4] = {};           // batch, height, width, channel
    int32_t dataType = 0;
    std::vector<uint8_t> storage;  // host tensors only
    HnxTensor *bound = nullptr;    // session tensors: the host tensor bound by upload
    cv::Mat planar;  // session tensors, N × C × H × W: the input fed to the network (made with
                     // the session), the output of the last run (empty before the first)

    uint64_t count() const { return uint64_t{dims[0]} * dims[1] * dims[2] * dims[3]; }
};

struct HnxSession {
    HnxNet *net = nullptr;
    std::string name;
    HnxTensor input;
    HnxTensor output;
};

struct HnxNet {
    cv::dnn::Net dnn;
    bool loaded = false;
    int32_t threads = 1;
    cv::dnn::MatShape inputShape;
    // The last layer, the one a run without a name gives; named so that a run does not copy
    // the list of every layer's name to find it.
    std::string outputName;
    std::vector<std::unique_ptr<HnxSession>> sessions;
};

namespace {

struct Registry {
    std::mutex lock;
    std::set<const void *> nets, sessions, sessionTensors, hostTensors;
};

Registry &registry() {
    static Registry instance;
    return instance;
}

template <typename T>
bool live(const std::set<const void *> &set, T *object) {
    return object != nullptr && set.count(object) != 0;
}

bool liveNet(const HnxNet *net) { return live(registry().nets, net); }
bool liveSession(const HnxSession *session) { return live(registry().sessions, session); }
bool liveSessionTensor(const HnxTensor *t) { return live(registry().sessionTensors, t); }
bool liveHostTensor(const HnxTensor *t) { return live(registry().hostTensors, t); }
bool liveTensor(const HnxTensor *t) { return liveSessionTensor(t) || liveHostTensor(t); }

// Session tensor of an N × C × H × W blob shape, presented as N × H × W × C.
bool setPackedDims(HnxTensor *tensor, const cv::dnn::MatShape &nchw) {
    if (nchw.size() != 4) return false;
    for (int d : nchw) {
        if (d <= 0) return false;
    }
    const int order[4] = {0, 2, 3, 1};
    for (int i = 0; i < 4; ++i) tensor->dims[i] = static_cast<uint32_t>(nchw[order[i]]);
    return true;
}

cv::Mat blobOf(const HnxTensor &tensor) {
    const int shape[4] = {int(tensor.dims[0]), int(tensor.dims[3]), int(tensor.dims[1]),
                          int(tensor.dims[2])};
    return cv::Mat(4, shape, CV_32F, cv::Scalar(0));
}

// byte / 255 for every byte, looked up rather than divided per element.
const float *byteValues() {
    static const auto table = [] {
        std::array<float, 256> values{};
        for (int b = 0; b < 256; ++b) values[b] = b / 255.0f;
        return values;
    }();
    return table.data();
}

// Packed host elements of type T into the planar blob, each through convert.
template <typename T, typename Convert>
void packedToPlanar(const HnxTensor &host, cv::Mat *blob, Convert convert) {
    const size_t channels = host.dims[3];
    const size_t plane = size_t{host.dims[1]} * host.dims[2];
    const T *src = reinterpret_cast<const T *>(host.storage.data());
    for (size_t image = 0; image < host.dims[0]; ++image, src += plane * channels) {
        float *dst = blob->ptr<float>() + image * plane * channels;
        for (size_t c = 0; c < channels; ++c, dst += plane) {
            for (size_t pixel = 0; pixel < plane; ++pixel) dst[pixel] = convert(src[pixel * channels + c]);
        }
    }
}

// Host values (bytes scaled to 0..1, or floats) into the planar input blob.
void hostToBlob(const HnxTensor &host, cv::Mat *blob) {
    if (host.dataType == HNX_DATA_UINT8) {
        const float *value = byteValues();
        packedToPlanar<uint8_t>(host, blob, [value](uint8_t b) { return value[b]; });
    } else {
        packedToPlanar<float>(host, blob, [](float v) { return v; });
    }
}

// A planar result into a host tensor of the same element count: floats unchanged, or bytes
// quantised with the scale and zero point of the session tensors, NaN giving 0. The planes are
// interleaved straight into the host's storage, so a run makes no temporary of its own.
void blobToHost(const cv::Mat &blob, HnxTensor *host) {
    const size_t channels = host->dims[3];
    const size_t plane = size_t{host->dims[1]} * host->dims[2];
    const float *src = blob.ptr<float>();
    if (host->dataType != HNX_DATA_UINT8) {
        float *dst = reinterpret_cast<float *>(host->storage.data());
        for (size_t image = 0; image < host->dims[0]; ++image, src += plane * channels, dst += plane * channels) {
            for (size_t c = 0; c < channels; ++c) {
                for (size_t i = 0; i < plane; ++i) dst[i * channels + c] = src[c * plane + i];
            }
        }
        return;
    }
    uint8_t *dst = host->storage.data();
    for (size_t image = 0; image < host->dims[0]; ++image, src += plane * channels, dst += plane * channels) {
        for (size_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < plane; ++i) {
                float q = std::max(0.0f, src[c * plane + i] * (1.0f / kScale) + (kZeroPoint + 0.5f));
                dst[i * channels + c] = static_cast<uint8_t>(std::min(q, 255.0f));
            }
        }
    }
}

bool forward(HnxNet *net, const cv::Mat &input, cv::Mat *output) {
    try {
        cv::setNumThreads(net->threads);
        net->dnn.setInput(input);
        *output = net->dnn.forward(net->outputName);
        return true;
    } catch (const cv::Exception &) {
        return false;
    }
}

void forgetSession(HnxSession *session) {
    Registry &r = registry();
    r.sessions.erase(session);
    r.sessionTensors.erase(&session->input);
    r.sessionTensors.erase(&session->output);
}

void releaseSessions(HnxNet *net) {
    for (auto &session : net->sessions) forgetSession(session.get());
    net->sessions.clear();
}

int32_t setOption(HnxNet *net) { return liveNet(net) ? 0 : -1; }

}  // namespace

extern "C" {

const char *hnxGetVersion(void) { return kVersion; }

HnxNet *hnxNetCreate(void) {
    std::lock_guard<std::mutex> guard(registry().lock);
    auto *net = new HnxNet();
    registry().nets.insert(net);
    return net;
}

// The stand-in allocates every output itself and runs on the CPU only, so allocation, power
// mode, frequency and inference type have no effect.
int32_t hnxNetSetAllocateOutput(HnxNet *net, int32_t) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return setOption(net);
}
int32_t hnxNetSetPowerMode(HnxNet *net, int32_t) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return setOption(net);
}
int32_t hnxNetSetFrequencyHint(HnxNet *net, int32_t) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return setOption(net);
}
int32_t hnxNetSetInferenceType(HnxNet *net, int32_t) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return setOption(net);
}

// OpenCV's thread count is process-wide; the stand-in sets it before each of its runs.
int32_t hnxNetSetThreadsNum(HnxNet *net, int32_t threads) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveNet(net) || threads < 1) return -1;
    net->threads = threads;
    return 0;
}

int32_t hnxNetLoadModelFromPath(HnxNet *net, const char *path) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveNet(net) || path == nullptr || net->loaded) return -1;
    std::vector<int> shape;
    if (!hnx::readOnnxInputShape(path, &shape) || shape.size() != 4) return -1;
    try {
        net->dnn = cv::dnn::readNetFromONNX(path);
        if (net->dnn.empty()) return -1;
        net->outputName = net->dnn.getLayerNames().back();
    } catch (const cv::Exception &) {
        return -1;
    }
    net->inputShape = shape;
    net->dnn.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net->dnn.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    net->loaded = true;
    return 0;
}

// One run on zeros gives the output shape.
HnxSession *hnxNetCreateSession(HnxNet *net, const char *name) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveNet(net) || !net->loaded) return nullptr;
    auto session = std::make_unique<HnxSession>();
    session->net = net;
    session->name = name != nullptr ? name : "";
    session->input.session = session->output.session = session.get();
    cv::Mat output;
    if (!setPackedDims(&session->input, net->inputShape)) return nullptr;
    session->input.planar = blobOf(session->input);
    if (!forward(net, session->input.planar, &output) ||
        !setPackedDims(&session->output, cv::dnn::shape(output))) {
        return nullptr;
    }
    Registry &r = registry();
    r.sessions.insert(session.get());
    r.sessionTensors.insert(&session->input);
    r.sessionTensors.insert(&session->output);
    net->sessions.push_back(std::move(session));
    return net->sessions.back().get();
}

void hnxNetReleaseSession(HnxNet *net, HnxSession *session) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveNet(net) || !liveSession(session) || session->net != net) return;
    forgetSession(session);
    auto &sessions = net->sessions;
    sessions.erase(std::find_if(sessions.begin(), sessions.end(),
                                [session](const auto &s) { return s.get() == session; }));
}

void hnxNetUnloadModel(HnxNet *net) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveNet(net)) return;
    releaseSessions(net);
    net->dnn = cv::dnn::Net();
    net->loaded = false;
}

void hnxNetDestroy(HnxNet *net) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveNet(net)) return;
    releaseSessions(net);
    registry().nets.erase(net);
    delete net;
}

HnxTensor *hnxSessionGetInputTensorByIndex(HnxSession *session, uint32_t index) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return liveSession(session) && index == 0 ? &session->input : nullptr;
}

HnxTensor *hnxSessionGetOutputTensorByIndex(HnxSession *session, uint32_t index) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return liveSession(session) && index == 0 ? &session->output : nullptr;
}

int32_t hnxSessionWarmup(HnxSession *session) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveSession(session)) return -1;
    cv::Mat output;
    return forward(session->net, blobOf(session->input), &output) ? 0 : -1;
}

// Reads the input from its bound host tensor and writes the output into its bound host
// tensor when there is one; the output also stays in the session for hnxTensorDownload.
int32_t hnxSessionRun(HnxSession *session) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveSession(session) || !liveHostTensor(session->input.bound)) return -1;
    cv::Mat output;
    hostToBlob(*session->input.bound, &session->input.planar);
    if (!forward(session->net, session->input.planar, &output) ||
        output.total() != session->output.count()) {
        return -1;
    }
    output.copyTo(session->output.planar);  // the net's own blob is rewritten by its next run
    if (liveHostTensor(session->output.bound)) blobToHost(session->output.planar, session->output.bound);
    return 0;
}

int32_t hnxSessionCooldown(HnxSession *session) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return liveSession(session) ? 0 : -1;
}

uint32_t hnxTensorGetBatch(const HnxTensor *tensor) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return liveTensor(tensor) ? tensor->dims[0] : 0;
}
uint32_t hnxTensorGetHeight(const HnxTensor *tensor) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return liveTensor(tensor) ? tensor->dims[1] : 0;
}
uint32_t hnxTensorGetWidth(const HnxTensor *tensor) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return liveTensor(tensor) ? tensor->dims[2] : 0;
}
uint32_t hnxTensorGetChannel(const HnxTensor *tensor) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return liveTensor(tensor) ? tensor->dims[3] : 0;
}

// layout 1 is packed pixels and memory kind 1 host memory, the only ones the stand-in has.
HnxTensor *hnxTensorCreate(uint32_t batch, uint32_t height, uint32_t width, uint32_t channel,
                           int32_t layout, int32_t dataType, int32_t memoryKind) {
    if (layout != 1 || memoryKind != 1) return nullptr;
    if (dataType != HNX_DATA_UINT8 && dataType != HNX_DATA_FLOAT32) return nullptr;
    auto tensor = std::make_unique<HnxTensor>();
    const uint32_t dims[4] = {batch, height, width, channel};
    std::copy(dims, dims + 4, tensor->dims);
    tensor->dataType = dataType;
    if (tensor->count() == 0 || tensor->count() > kMaxElements) return nullptr;
    tensor->storage.assign(tensor->count() * (dataType == HNX_DATA_FLOAT32 ? 4 : 1), 0);
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().hostTensors.insert(tensor.get());
    return tensor.release();
}

void hnxTensorDestroy(HnxTensor *host) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveHostTensor(host)) return;
    for (const void *t : registry().sessionTensors) {
        auto *sessionTensor = const_cast<HnxTensor *>(static_cast<const HnxTensor *>(t));
        if (sessionTensor->bound == host) sessionTensor->bound = nullptr;
    }
    registry().hostTensors.erase(host);
    delete host;
}

int32_t hnxTensorUpload(HnxTensor *sessionTensor, HnxTensor *host) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveSessionTensor(sessionTensor) || !liveHostTensor(host)) return -1;
    if (host->count() != sessionTensor->count()) return -1;
    sessionTensor->bound = host;
    return 0;
}

int32_t hnxTensorDownload(HnxTensor *sessionTensor, HnxTensor *host) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveSessionTensor(sessionTensor) || !liveHostTensor(host)) return -1;
    if (sessionTensor != &sessionTensor->session->output || sessionTensor->planar.empty() ||
        sessionTensor->planar.total() != host->count()) {
        return -1;
    }
    blobToHost(sessionTensor->planar, host);
    return 0;
}

void *hnxTensorGetHostBuffer(HnxTensor *host) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return liveHostTensor(host) ? host->storage.data() : nullptr;
}

int32_t hnxTensorGetZeroPoint(const HnxTensor *tensor, int32_t *zeroPoint) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveSessionTensor(tensor) || zeroPoint == nullptr) return -1;
    *zeroPoint = kZeroPoint;
    return 0;
}

int32_t hnxTensorGetScale(const HnxTensor *tensor, float *scale) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (!liveSessionTensor(tensor) || scale == nullptr) return -1;
    *scale = kScale;
    return 0;
}

}  // extern "C"
