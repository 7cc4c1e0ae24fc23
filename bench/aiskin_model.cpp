// The default retouch networks on the libhnx in use (the OpenCV stand-in in the default
// build): model creation, one run, and one run with its output fetch, per network side.
// The adapter asks the runtime for one thread; the stand-in sets OpenCV's thread count to the
// net's (1 unless hnxNetSetThreadsNum says otherwise) before each run, so a run uses one core.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "aiskin/hnx_adapter.h"
#include "aiskin/model_config.h"

namespace {

const zelto::ModelEntry &entryForSide(int side) {
    static zelto::AISkinModelConfig config = [] {
        zelto::AISkinModelConfig parsed;
        zelto::parseAISkinModelJsonConfig(ZELTO_SOURCE_DIR "/models/default", &parsed);
        return parsed;
    }();
    return config.entries[side == 256 ? 0 : 1];
}

zelto::ModelHandle *create(int side) {
    const zelto::ModelEntry &e = entryForSide(side);
    return zelto::createModel(e.outputNodeName.c_str(), e.modelPath.c_str(),
                              e.inputNodeName.c_str(), e.device, 50, "zelto_aiskin_sess256");
}

void BM_CreateModel(benchmark::State &state) {
    const int side = static_cast<int>(state.range(0));
    for (auto _ : state) {
        zelto::ModelHandle *model = create(side);
        if (model == nullptr) {
            state.SkipWithError("createModel failed");
            break;
        }
        zelto::releaseModel(&model);
    }
}

// One run of the network on a textured face-sized input, with (fetch true) or without turning
// the output back into bytes.
void runForward(benchmark::State &state, bool fetch) {
    const int side = static_cast<int>(state.range(0));
    const int32_t device = entryForSide(side).device;
    zelto::ModelHandle *model = create(side);
    if (model == nullptr) {
        state.SkipWithError("createModel failed");
        return;
    }
    std::vector<uint8_t> bgr(size_t(side) * side * 3), out(bgr.size());
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>((i * 7 + i / 999) % 256);
    std::vector<float> staging(bgr.size());
    for (auto _ : state) {
        int32_t ran = zelto::forwardModel(model, bgr.data(), staging.data(), side, side, 3, device);
        int32_t fetched = 0;
        if (fetch) {
            fetched = device == zelto::kFloatDevice ? zelto::fetchFloatOutput(model, out.data())
                                                    : zelto::fetchQuantizedOutput(model, out.data());
        }
        if (ran != 0 || fetched != 0) {
            state.SkipWithError("forward or fetch failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    zelto::releaseModel(&model);
}

void BM_Forward(benchmark::State &state) { runForward(state, false); }
void BM_ForwardAndFetch(benchmark::State &state) { runForward(state, true); }

BENCHMARK(BM_CreateModel)->Arg(256)->Arg(192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Forward)->Arg(256)->Arg(192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardAndFetch)->Arg(256)->Arg(192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
