// retouchFaces for one face of 300, 600 and 900 pixels and for three faces on a 1080p frame,
// on two runtimes: an identity network defined here (our CPU work alone) and the default
// model on the libhnx in use (the OpenCV stand-in). Beside each wall time, the same steps run
// one after another on one thread ("Serial"): the sum of the caller's and the tasks' times,
// so the overlap of the two threads shows as the difference.
//
// This program defines the hnx* functions itself; they either run the identity network or
// forward to the loaded libhnx (looked up through dlsym on its handle).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "aiskin/ai_skin.h"
#include "aiskin/detail_restore.h"
#include "aiskin/hnx_adapter.h"
#include "aiskin/soften_kernels.h"
#include "aiskin/soften_mask.h"
#include "aiskin/weight_maps.h"
#include "hnx.h"
#include "image/color_convert.h"
#include "image/image.h"
#include "image/resize.h"
#include "pool/worker_pool.h"

// ---- the runtime: identity network, or the loaded libhnx --------------------------------

namespace {

// Every hnx* function below reads this on each call, so it must keep one value from a net's
// creation to its destruction. An identity net passed to the loaded library, or the reverse, would
// be read as the wrong type.
bool gIdentity = true;

// The runtime beside this program's build: lib/libhnx.so next to bin/. (The program itself
// defines every hnx* function, so the linker does not load the library on its own.)
void *runtimeLibrary()
{
    char exe[4096] = {};
    // readlink adds no terminating zero, so the string is built from the returned length. A failed
    // call returns -1 and is treated as length 0.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, length > 0 ? static_cast<size_t>(length) : 0);
    path = path.substr(0, path.rfind('/')) + "/../lib/libhnx.so";
    // RTLD_LOCAL keeps the library's hnx* names out of the global scope. They are reached through
    // this handle, so they don't mix with the functions of the same names defined here.
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        std::abort();
    }
    return library;
}

// The static handle exists once per function type F, so functions with the same signature share
// one. Further dlopen calls for the same path return the same loaded library. The dlsym lookup
// itself runs on every forwarded call.
template <typename F>
F standin(const char *name)
{
    static void *library = runtimeLibrary();
    return reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace

// The identity runtime's tensor, with dims in the order batch, height, width, channel. A session's
// own tensors carry just a shape and a binding; the pixels live in the host tensors made by
// hnxTensorCreate.
struct HnxTensor {
    uint32_t dims[4] = {1, 0, 0, 3};
    int32_t dataType = HNX_DATA_UINT8;
    std::vector<uint8_t> bytes;
    std::vector<float> floats;
    // The host tensor last given to hnxTensorUpload, not owned. hnxSessionRun copies bytes from
    // the input's bound tensor to the output's without a null check, so both must be bound, and
    // still alive, before a run.
    HnxTensor *bound = nullptr;
};
// Held by value inside HnxNet, which is why releasing a session does nothing and deleting the net
// ends it.
struct HnxSession {
    HnxTensor input, output;
};
struct HnxNet {
    uint32_t side = 256;
    HnxSession session;
};

// Each function runs the identity version or forwards to the loaded runtime's.
#define ZELTO_HNX(ret, name, params, args, identity)                              \
    extern "C" ret name params                                                    \
    {                                                                             \
        if (!gIdentity) return standin<ret(*) params>(#name) args;                \
        identity;                                                                 \
    }

ZELTO_HNX(const char *, hnxGetVersion, (void), (), return "1.0.10")
ZELTO_HNX(HnxNet *, hnxNetCreate, (void), (), return new HnxNet())
ZELTO_HNX(int32_t, hnxNetSetAllocateOutput, (HnxNet * n, int32_t v), (n, v), return 0)
ZELTO_HNX(int32_t, hnxNetSetPowerMode, (HnxNet * n, int32_t v), (n, v), return 0)
ZELTO_HNX(int32_t, hnxNetSetFrequencyHint, (HnxNet * n, int32_t v), (n, v), return 0)
ZELTO_HNX(int32_t, hnxNetSetInferenceType, (HnxNet * n, int32_t v), (n, v), return 0)
ZELTO_HNX(int32_t, hnxNetSetThreadsNum, (HnxNet * n, int32_t v), (n, v), return 0)
ZELTO_HNX(int32_t, hnxNetLoadModelFromPath, (HnxNet * n, const char *path), (n, path),
          n->side = std::string(path).find("192") != std::string::npos ? 192 : 256;
          return 0)
ZELTO_HNX(HnxSession *, hnxNetCreateSession, (HnxNet * n, const char *name), (n, name),
          for (HnxTensor *t : {&n->session.input, &n->session.output}) {
              // Height and width come from the net's side, which loading the model sets, so the
              // load must come before the session is created.
              t->dims[1] = t->dims[2] = n->side;
          } return &n->session)
ZELTO_HNX(void, hnxNetReleaseSession, (HnxNet * n, HnxSession *s), (n, s), return)
ZELTO_HNX(void, hnxNetUnloadModel, (HnxNet * n), (n), return)
ZELTO_HNX(void, hnxNetDestroy, (HnxNet * n), (n), delete n)
ZELTO_HNX(HnxTensor *, hnxSessionGetInputTensorByIndex, (HnxSession * s, uint32_t i), (s, i), return &s->input)
ZELTO_HNX(HnxTensor *, hnxSessionGetOutputTensorByIndex, (HnxSession * s, uint32_t i), (s, i), return &s->output)
ZELTO_HNX(int32_t, hnxSessionWarmup, (HnxSession * s), (s), return 0)
ZELTO_HNX(int32_t, hnxSessionRun, (HnxSession * s), (s),
          s->output.bound->bytes = s->input.bound->bytes;
          return 0)
ZELTO_HNX(int32_t, hnxSessionCooldown, (HnxSession * s), (s), return 0)
ZELTO_HNX(uint32_t, hnxTensorGetBatch, (const HnxTensor *t), (t), return t->dims[0])
ZELTO_HNX(uint32_t, hnxTensorGetHeight, (const HnxTensor *t), (t), return t->dims[1])
ZELTO_HNX(uint32_t, hnxTensorGetWidth, (const HnxTensor *t), (t), return t->dims[2])
ZELTO_HNX(uint32_t, hnxTensorGetChannel, (const HnxTensor *t), (t), return t->dims[3])
ZELTO_HNX(HnxTensor *, hnxTensorCreate,
          (uint32_t b, uint32_t h, uint32_t w, uint32_t c, int32_t layout, int32_t type, int32_t kind),
          (b, h, w, c, layout, type, kind),
          auto *t = new HnxTensor();
          t->dims[0] = b; t->dims[1] = h; t->dims[2] = w; t->dims[3] = c; t->dataType = type;
          t->bytes.resize(size_t{b} * h * w * c);
          return t)
ZELTO_HNX(void, hnxTensorDestroy, (HnxTensor * t), (t), delete t)
ZELTO_HNX(int32_t, hnxTensorUpload, (HnxTensor * s, HnxTensor *h), (s, h), s->bound = h; return 0)
ZELTO_HNX(int32_t, hnxTensorDownload, (HnxTensor * s, HnxTensor *h), (s, h), return 0)
ZELTO_HNX(void *, hnxTensorGetHostBuffer, (HnxTensor * t), (t), return t->bytes.data())
ZELTO_HNX(int32_t, hnxTensorGetZeroPoint, (const HnxTensor *t, int32_t *z), (t, z), *z = 0; return 0)
ZELTO_HNX(int32_t, hnxTensorGetScale, (const HnxTensor *t, float *s), (t, s), *s = 1.0f / 255.0f; return 0)

// ---- the benchmarks -----------------------------------------------------------------------

namespace {

using namespace zelto;

constexpr int kFrameW = 1920, kFrameH = 1080;

// Gives no face region and no skin or body mask, and a face mask of 255 everywhere, so the face
// mask holds back no pixel. The serial steps fill their own mask with the same value.
class OpenMasks : public MaskSource {
public:
    bool getFaceRoi(FaceRoi *) const override { return false; }
    const Image *getSkinMask() override { return nullptr; }
    const Image *getBodyMask() override { return nullptr; }
    bool getFaceMask(int32_t, int32_t, int32_t, int32_t, int32_t, Image *out, int32_t) override
    {
        std::memset(out->data[0], 255, static_cast<size_t>(out->stride[0]) * out->height);
        return true;
    }
};

// Luma stays between 78 and 186 (128 ± 50, plus 0 to 8), so the cast to a byte never wraps. Chroma
// is a neutral 128. The caller releases the image.
Image *makeFrame()
{
    Image *frame = createImage(kFrameW, kFrameH, kFrameW, kZEImageFormat_NV21);
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x)
            frame->data[0][y * kFrameW + x] = static_cast<uint8_t>(128 + 50 * std::sin(x * 0.05) * std::cos(y * 0.04) + (x * y) % 9);
    std::memset(frame->data[1], 128, kFrameW * kFrameH / 2);
    return frame;
}

// Faces stand in a row with 40 pixels between them: side 300 and count 3 give left edges 40, 380
// and 720, the last ending at 1020. Even sides keep the left edges even, as the chroma pairs of
// NV21 need.
std::vector<FaceRect> facesFor(int side, int count)
{
    std::vector<FaceRect> faces;
    for (int i = 0; i < count; ++i) faces.push_back({40 + i * (side + 40), 60, 40 + i * (side + 40) + side, 60 + side});
    return faces;
}

struct Setup {
    WorkerPool pool{"bench"};
    OpenMasks masks;
    AISkin engine;
    Image *frame = makeFrame();
    bool ok = false;
    explicit Setup(bool identity)
    {
        // Set before engine.init, so that whatever the engine creates through hnx* belongs to the
        // chosen runtime.
        gIdentity = identity;
        pool.start();
        engine.init(FrameSetup{kFrameW, kFrameH, kFrameW, kZEImageFormat_NV21, ZELTO_SOURCE_DIR "/models/default"},
                    &masks, nullptr, &pool);
        ok = engine.isInited();
    }
    ~Setup()
    {
        // The engine holds pointers to the pool and the masks, so it is released while both still
        // exist and the pool still runs.
        engine.release();
        pool.stop();
        releaseImage(frame);
    }
};

void retouch(benchmark::State &state, bool identity)
{
    const int side = static_cast<int>(state.range(0)), count = static_cast<int>(state.range(1));
    Setup s(identity);
    if (!s.ok) {
        state.SkipWithError("engine init failed");
        return;
    }
    const std::vector<FaceRect> faces = facesFor(side, count);
    // One code per face; three entries cover the largest count in faceArgs. A case with more faces
    // needs a longer array.
    const int32_t codes[3] = {0, 0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.engine.retouchFaces(s.frame, faces.data(), codes, count, 70, 0));
    }
}

void BM_RetouchIdentity(benchmark::State &state) { retouch(state, true); }
void BM_RetouchDefaultModel(benchmark::State &state) { retouch(state, false); }

// The steps of retouchFaces for one face upright, one after another on this thread, with
// buffers of the engine's sizes: the time both threads spend together.
struct SerialBuffers {
    int n, w, h;
    Image *copy, *sml0, *sml1, *mid, *low, *detail, *faceWeight, *faceMask;
    // rgb holds two n × n BGR pictures, the network's input and then its output. planes is scratch
    // space that the soften mask and the detail weight use in turn.
    std::vector<uint8_t> rgb, planes;
    std::vector<int32_t> integral;
    SerialBuffers(int n_, int w_, int h_)
        : n(n_), w(w_), h(h_), copy(createImage(kFrameW, kFrameH, kFrameW, kZEImageFormat_NV21)),
          sml0(createImage(n, n, n, kZEImageFormat_NV21)), sml1(createImage(n, n, n, kZEImageFormat_NV21)),
          mid(createImage(512, 512, 512, kZEImageFormat_NV21)), low(createImage(w, h, w, kZEImageFormat_NV21)),
          detail(createImage(n, n, n, kZEImageFormat_GRAY)), faceWeight(createImage(w, h, w, kZEImageFormat_GRAY)),
          faceMask(createImage(n, n, n, kZEImageFormat_GRAY)), rgb(2 * 3 * n * n), planes(7 * n * n),
          integral((n + 1) * (n + 1))
    {
    }
    ~SerialBuffers()
    {
        for (Image *i : {copy, sml0, sml1, mid, low, detail, faceWeight, faceMask}) releaseImage(i);
    }
};

void BM_RetouchSerialSteps(benchmark::State &state)
{
    const int side = static_cast<int>(state.range(0)), count = static_cast<int>(state.range(1));
    // A single face runs at 256 × 256, several faces at 192 × 192 each. The model name and the
    // weight map below must follow the same choice.
    const int n = count == 1 ? 256 : 192;
    // Rounded down to a multiple of 8: 300 becomes 296, 600 stays, 900 becomes 896. This also
    // keeps the sizes even for the half-height chroma.
    const int w = side / 8 * 8, h = w;
    // The benchmarks share this flag within one process, so an earlier one may have left it false.
    gIdentity = true;
    // The identity load looks for "192" in the path and otherwise takes side 256, so these names
    // alone set the tensor size.
    ModelHandle *model = createModel("output", n == 256 ? "identity_256" : "identity_192", "input", 0, 50, "bench");
    Image *frame = makeFrame();
    SerialBuffers b(n, w, h);
    const std::vector<FaceRect> faces = facesFor(side, count);
    uint8_t *in = b.rgb.data(), *out = b.rgb.data() + 3 * n * n;
    for (auto _ : state) {
        for (const FaceRect &f : faces) {
            // A window into the frame: the size and plane pointers change, while the stride stays
            // the frame's. For left 40 and top 60, luma starts at 60 · 1920 + 40 = 115240 and
            // chroma at 30 · 1920 + 40 = 57640.
            Image view = *frame;
            view.width = w;
            view.height = h;
            view.data[0] = frame->data[0] + f.top * kFrameW + f.left;
            view.data[1] = frame->data[1] + f.top / 2 * kFrameW + f.left;
            Image unretouched = view;
            unretouched.data[0] = b.copy->data[0] + (view.data[0] - frame->data[0]);
            unretouched.data[1] = b.copy->data[1] + (view.data[1] - frame->data[1]);
            // The face is saved before the retouched picture overwrites it, at the same offsets in
            // copy, because addBackDetail needs the untouched pixels at the end.
            for (int y = 0; y < h; ++y) std::memcpy(unretouched.data[0] + y * kFrameW, view.data[0] + y * kFrameW, w);
            for (int y = 0; y < h / 2; ++y) std::memcpy(unretouched.data[1] + y * kFrameW, view.data[1] + y * kFrameW, w);
            // Larger faces shrink in two steps through 512 × 512. Of the sizes in faceArgs, 600
            // and 900 go this way and 300 goes straight to n × n.
            if (side > 519) {
                resizeYuv420(&view, b.mid);
                resizeYuv420(b.mid, b.sml0);
            } else {
                resizeYuv420(&view, b.sml0);
            }
            // Scaled down and up again before any retouching, low lacks the fine detail that
            // unretouched still has; addBackDetail receives both.
            resizeYuv420(b.sml0, b.low);
            const uint8_t *mask = buildSoftenMask(b.sml0->data[0], n, 70, b.planes.data(), b.integral.data());
            std::memset(b.faceMask->data[0], 255, n * n);
            nv21ToBgr(b.sml0->data[0], b.sml0->data[1], n, n, in, 3 * n, n, n);
            forwardModel(model, in, nullptr, n, n, 3, 0);
            fetchQuantizedOutput(model, out);
            // The blend ends up in the input buffer, which the next line converts to NV21; out
            // keeps the raw network result.
            blendNetOutput(n == 256 ? kWeightMap256 : kWeightMap192, mask, b.faceMask->data[0], out, in, n * n);
            bgrToNv21(in, 3 * n, b.sml1->data[0], b.sml1->data[1], n, n, n, n);
            // Reuses planes and integral, so it must come after blendNetOutput has finished with
            // the soften mask built in them.
            buildDetailWeight(b.sml0, b.sml1, 70, view.width, b.detail->data[0], b.planes.data(), b.integral.data());
            resizeGrey(b.detail, b.faceWeight, 0, h);
            // Overwrites the face in the frame itself, and the detail is then added on top. The
            // frame is not refilled, so the next iteration starts from retouched pixels.
            resizeYuv420(b.sml1, &view);
            addBackDetail(&unretouched, &view, b.low, b.faceWeight->data[0]);
        }
        benchmark::DoNotOptimize(frame->data[0]);
    }
    releaseModel(&model);
    releaseImage(frame);
}

// Real time is reported because retouchFaces shares its work with a pool thread, whose time the
// calling thread's CPU clock would miss. All three benchmarks take the same cases, so their rows
// compare directly.
void faceArgs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"side", "faces"})->Args({300, 1})->Args({600, 1})->Args({900, 1})->Args({300, 3});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_RetouchIdentity)->Apply(faceArgs);
BENCHMARK(BM_RetouchSerialSteps)->Apply(faceArgs);
BENCHMARK(BM_RetouchDefaultModel)->Apply(faceArgs);

}  // namespace

BENCHMARK_MAIN();
