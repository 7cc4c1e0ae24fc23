/*
 * Implements the HNX C interface in memory, so the adapter can be tested without a real network.
 * Settings, counters and planned failures live in one global HnxDouble that tests read and write
 * directly. Creating a session sets its tensor sizes, uploading ties host tensors to it, and a run
 * then copies input to output or repeats a given pattern. Both uploads must therefore come before
 * the first run.
 */
#include "hnx_double.h"

#include <algorithm>
#include <map>
#include <memory>

#include "hnx.h"

using zelto::test::HnxStep;
using zelto::test::hnxDouble;

// Serves both as a tensor inside a session and as a host tensor made by hnxTensorCreate. bound is
// set on session tensors only and does not own the host tensor, which must outlive the runs that
// use it.
struct HnxTensor {
    std::array<uint32_t, 4> dims{};
    int32_t dataType = 0;
    bool host = false;
    std::vector<uint8_t> bytes;  // host tensors of code 2
    std::vector<float> floats;   // host tensors of code 8, and session tensors
    HnxTensor *bound = nullptr;

    size_t count() const { return size_t{dims[0]} * dims[1] * dims[2] * dims[3]; }
};

struct HnxSession {
    HnxTensor input, output;
};

// Owns the session, and with it the two session tensors, so pointers to them end with the session.
struct HnxNet {
    std::unique_ptr<HnxSession> session;
};

namespace zelto::test {

namespace {
HnxDouble gDouble;
std::map<HnxStep, int> gCalls;
}  // namespace

HnxDouble &hnxDouble() { return gDouble; }

// The call counts are cleared too, or a planned failure would count calls from an earlier test.
// Release models before a reset: the live counters restart at 0 and a later release would take
// them below it.
void resetHnxDouble() {
    gDouble = HnxDouble();
    gCalls.clear();
}

}  // namespace zelto::test

namespace {

// True when this call of step is the one chosen to fail.
bool fails(HnxStep step) {
    // Calls are counted only while their step is the chosen one, so a step chosen after creation
    // starts from zero. The equality makes just one call fail; later ones succeed again.
    return hnxDouble().failStep == step && ++zelto::test::gCalls[step] == hnxDouble().failCall;
}

float rawInput(const HnxTensor &host, size_t i) {
    return host.dataType == HNX_DATA_UINT8 ? host.bytes[i] : host.floats[i];
}

// Byte hosts get the value clamped and cut, so 300 becomes 255 and 3.9 becomes 3. Float hosts get
// it unchanged.
void storeValues(const std::vector<float> &values, HnxTensor *host) {
    for (size_t i = 0; i < values.size() && i < host->count(); ++i) {
        if (host->dataType == HNX_DATA_UINT8) {
            host->bytes[i] = static_cast<uint8_t>(std::clamp(values[i], 0.0f, 255.0f));
        } else {
            host->floats[i] = values[i];
        }
    }
}

}  // namespace

extern "C" {

const char *hnxGetVersion(void) { return hnxDouble().version; }

HnxNet *hnxNetCreate(void) {
    if (fails(HnxStep::kNetCreate)) return nullptr;
    ++hnxDouble().liveNets;
    return new HnxNet();
}

// The comma expression records the value and then returns 0, so these setters succeed whatever
// they are given.
int32_t hnxNetSetAllocateOutput(HnxNet *, int32_t allocate) { return hnxDouble().allocateOutput = allocate, 0; }
int32_t hnxNetSetPowerMode(HnxNet *, int32_t mode) { return hnxDouble().powerMode = mode, 0; }
int32_t hnxNetSetFrequencyHint(HnxNet *, int32_t hint) { return hnxDouble().frequencyHint = hint, 0; }
int32_t hnxNetSetInferenceType(HnxNet *, int32_t type) { return hnxDouble().inferenceType = type, 0; }
int32_t hnxNetSetThreadsNum(HnxNet *, int32_t threads) { return hnxDouble().threads = threads, 0; }

int32_t hnxNetLoadModelFromPath(HnxNet *, const char *path) {
    hnxDouble().modelPath = path;
    return fails(HnxStep::kLoadModel) ? -1 : 0;
}

HnxSession *hnxNetCreateSession(HnxNet *net, const char *name) {
    hnxDouble().sessionName = name;
    if (fails(HnxStep::kCreateSession)) return nullptr;
    net->session = std::make_unique<HnxSession>();
    const auto &perSession = hnxDouble().sessionDims;
    const int created = hnxDouble().sessionsCreated++;
    if (perSession.empty()) {
        net->session->input.dims = hnxDouble().inputDims;
        net->session->output.dims = hnxDouble().outputDims;
    } else {
        // Sessions past the end of the list reuse its last entry: with two entries, a third
        // session gets the sizes of the second.
        const auto &dims = perSession[std::min<size_t>(created, perSession.size() - 1)];
        net->session->input.dims = net->session->output.dims = dims;
    }
    ++hnxDouble().liveSessions;
    return net->session.get();
}

void hnxNetReleaseSession(HnxNet *net, HnxSession *session) {
    if (net->session.get() != session) return;
    net->session.reset();
    --hnxDouble().liveSessions;
}

void hnxNetUnloadModel(HnxNet *) {}

void hnxNetDestroy(HnxNet *net) {
    if (net == nullptr) return;
    // Deleting the net also frees a session that was not released, so it is counted off here.
    // After an explicit release the pointer is null and nothing is counted twice.
    if (net->session) --hnxDouble().liveSessions;
    delete net;
    --hnxDouble().liveNets;
}

HnxTensor *hnxSessionGetInputTensorByIndex(HnxSession *session, uint32_t index) {
    // fails comes first so that a request with a wrong index still counts as a call.
    return fails(HnxStep::kInputTensor) || index != 0 ? nullptr : &session->input;
}

HnxTensor *hnxSessionGetOutputTensorByIndex(HnxSession *session, uint32_t index) {
    return fails(HnxStep::kOutputTensor) || index != 0 ? nullptr : &session->output;
}

int32_t hnxSessionWarmup(HnxSession *) { return fails(HnxStep::kWarmup) ? -1 : 0; }

int32_t hnxSessionRun(HnxSession *session) {
    ++hnxDouble().runs;
    const HnxTensor &in = *session->input.bound;
    hnxDouble().runWidths.push_back(in.dims[2]);
    // Stores a copy, so later writes to the host buffer don't change the record. Runs that are
    // made to fail are recorded as well.
    if (in.dataType == HNX_DATA_UINT8) hnxDouble().runInputs.push_back(in.bytes);
    if (fails(HnxStep::kRun)) return -1;
    std::vector<float> &out = session->output.floats;
    const std::vector<float> &pattern = hnxDouble().pattern;
    out.resize(session->output.count());
    for (size_t i = 0; i < out.size(); ++i) {
        // The input index wraps when the output is larger: with 48 inputs, output element 48 takes
        // input 0 again.
        out[i] = pattern.empty() ? rawInput(in, i % in.count()) : pattern[i % pattern.size()];
    }
    HnxTensor *host = session->output.bound;
    // Byte hosts receive the result right here; float hosts have to wait for hnxTensorDownload.
    if (host->dataType == HNX_DATA_UINT8) storeValues(out, host);
    return 0;
}

int32_t hnxSessionCooldown(HnxSession *) { return ++hnxDouble().cooldowns, 0; }

uint32_t hnxTensorGetBatch(const HnxTensor *t) { return t != nullptr ? t->dims[0] : 0; }
uint32_t hnxTensorGetHeight(const HnxTensor *t) { return t != nullptr ? t->dims[1] : 0; }
uint32_t hnxTensorGetWidth(const HnxTensor *t) { return t != nullptr ? t->dims[2] : 0; }
uint32_t hnxTensorGetChannel(const HnxTensor *t) { return t != nullptr ? t->dims[3] : 0; }

HnxTensor *hnxTensorCreate(uint32_t batch, uint32_t height, uint32_t width, uint32_t channel,
                           int32_t layout, int32_t dataType, int32_t memoryKind) {
    // Recorded before the failure check, so a refused creation is listed too.
    hnxDouble().tensorCreates.push_back({int32_t(batch), int32_t(height), int32_t(width),
                                         int32_t(channel), layout, dataType, memoryKind});
    if (fails(HnxStep::kTensorCreate)) return nullptr;
    auto *tensor = new HnxTensor();
    tensor->dims = {batch, height, width, channel};
    tensor->dataType = dataType;
    tensor->host = true;
    (dataType == HNX_DATA_UINT8 ? tensor->bytes.resize(tensor->count())
                                : tensor->floats.resize(tensor->count()));
    ++hnxDouble().liveHostTensors;
    return tensor;
}

void hnxTensorDestroy(HnxTensor *host) {
    // Session tensors are members of their session and were never allocated alone, so only host
    // tensors may be deleted.
    if (host == nullptr || !host->host) return;
    delete host;
    --hnxDouble().liveHostTensors;
}

int32_t hnxTensorUpload(HnxTensor *sessionTensor, HnxTensor *host) {
    if (fails(HnxStep::kUpload)) return -1;
    // Only the pointer is kept. Data written to the host buffer after the upload is what the next
    // run sees.
    sessionTensor->bound = host;
    return 0;
}

int32_t hnxTensorDownload(HnxTensor *sessionTensor, HnxTensor *host) {
    ++hnxDouble().downloads;
    if (fails(HnxStep::kDownload)) return -1;
    // Before the first run the session tensor holds no floats, so nothing is copied and the host
    // keeps its content.
    storeValues(sessionTensor->floats, host);
    return 0;
}

// The buffers are sized once at creation, so the address stays valid until the tensor is
// destroyed.
void *hnxTensorGetHostBuffer(HnxTensor *host) {
    if (host == nullptr) return nullptr;
    return host->dataType == HNX_DATA_UINT8 ? static_cast<void *>(host->bytes.data())
                                            : static_cast<void *>(host->floats.data());
}

int32_t hnxTensorGetZeroPoint(const HnxTensor *, int32_t *zeroPoint) {
    // On failure the caller's variable is left untouched.
    if (fails(HnxStep::kZeroPoint)) return -1;
    *zeroPoint = hnxDouble().zeroPoint;
    return 0;
}

int32_t hnxTensorGetScale(const HnxTensor *, float *scale) {
    if (fails(HnxStep::kScale)) return -1;
    *scale = hnxDouble().scale;
    return 0;
}

}  // extern "C"
