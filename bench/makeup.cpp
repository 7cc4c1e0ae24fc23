// MakeUp::process on one painted face at 1080p (NV21, 1920 x 1080): the mouth-to-jaw face
// width 572 pixels (a face rectangle of about 600), lips, blush and teeth alone and all three,
// on the calling thread alone and with the handle's worker taking part of the rows. Counters:
// the pixels each run's kernels cover are not counted; "allocs" is the number of heap
// allocations per frame after the first (operator new on every thread).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "makeup/make_up.h"
#include "makeup/synthetic_face.h"
#include "pool/worker_pool.h"
#include "support/alloc_count.h"
#include "support/guarded_buffer.h"

using namespace zelto;

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

struct Levels {
    int32_t lip, blush, teeth;
};

void runMakeUp(benchmark::State &state, Levels levels)
{
    const bool worker = state.range(0) != 0;
    const std::vector<test::SyntheticFace> faces = {test::SyntheticFace({960, 700, 5.2f, 4.0f})};
    test::GuardedImage frame(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    test::paintFaces(frame.image, faces, 1);
    test::HostFaces host = test::hostFaces(faces);
    const FaceOutline outline = host.outline();
    WorkerPool pool("bench-makeup");
    if (worker) pool.start();
    MakeUp makeUp;
    makeUp.init(kWidth, worker ? &pool : nullptr);
    for (auto [key, value] : {std::pair{kZEzglm_lip_level, levels.lip}, {kZEzglm_blush_level, levels.blush},
                              {kZEzglm_teethWhite_level, levels.teeth}}) {
        ParamData data{};
        data.value = value;
        makeUp.setParam(key, &data);
    }
    makeUp.process(&frame.image, &outline);  // the first frame
    int64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        test::startAllocationCount();
        makeUp.process(&frame.image, &outline);
        allocations += test::stopAllocationCount();
        ++frames;
        benchmark::ClobberMemory();
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations) / std::max<int64_t>(frames, 1));
    makeUp.uninit();
    pool.stop();
}

void BM_MakeUpAll(benchmark::State &state) { runMakeUp(state, {100, 100, 100}); }
void BM_MakeUpLips(benchmark::State &state) { runMakeUp(state, {100, 0, 0}); }
void BM_MakeUpBlush(benchmark::State &state) { runMakeUp(state, {0, 100, 0}); }
void BM_MakeUpTeeth(benchmark::State &state) { runMakeUp(state, {0, 0, 100}); }
void BM_MakeUpOff(benchmark::State &state) { runMakeUp(state, {0, 0, 0}); }

}  // namespace

// Argument: 0 the calling thread alone, 1 with the worker.
BENCHMARK(BM_MakeUpAll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MakeUpLips)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MakeUpBlush)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MakeUpTeeth)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MakeUpOff)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
