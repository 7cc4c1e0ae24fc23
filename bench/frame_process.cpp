// What a whole preview frame costs: zeltoGlimraProcess on 1080p, 3840 × 2160 and 4000 × 3000
// NV21 frames of the sample portrait (one or three faces), at soften 60 (network retouch) and 95 (also
// the guided soften), with the colour and white tables off and on; under the identity
// runtime (the library's own CPU work) and the stand-in running the default models. Beside
// it in the same run: a copy of the frame (the memory-traffic floor) and the classical
// OpenCV retouch of frame/classical_retouch.h. After the runs a table gives every case in
// milliseconds with the ratios ours / copy and alternative / ours, the stage times (builds
// with ZELTO_STAGE_TIMES), and the heap that one handle holds at its peak.
//
//   bench_frame_process [benchmark flags]     the benchmarks, then the tables
//   bench_frame_process --frames SIZE FACES SOFTEN COLOUR N
//                                             only N frames of one case (identity runtime)
//                                             through benchFrameWindow, for callgrind
//   bench_frame_process --computed SIZE FACES SOFTEN COLOUR
//                                             the share of the frame's bytes that the finish
//                                             computed on the second frame of one case (the
//                                             rest it left as the frame had them)
//   bench_frame_process --write-frame SIZE FACES FILE
//                                             the frame of a case into a file, for the
//                                             Arm-side counter (frame/arm/frame_counts.cpp)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "aiskin/hnx_adapter.h"
#include "api/beauty_handle.h"
#include "core/stage_times.h"
#include "frame/classical_retouch.h"
#include "frame/frame_file.h"
#include "frame/frame_window.h"
#include "frame/heap_meter.h"
#include "frame/portrait_frame.h"
#include "frame/runtime_switch.h"
#include "zelto_glimra.h"

using namespace zelto;
using namespace zelto::bench;

namespace {

const char *const kModelDir = ZELTO_SOURCE_DIR "/models/default";
#ifdef ZELTO_STAGE_TIMES
constexpr bool kStageTimes = true;
#else
constexpr bool kStageTimes = false;
#endif

struct FrameSize {
    const char *name;
    int32_t width, height;
};
const FrameSize kSizes[] = {{"1080p", 1920, 1080}, {"3840x2160", 3840, 2160}, {"4000x3000", 4000, 3000}};

struct Case {
    FrameSize size;
    int faces;
    int soften;
    bool colour;
    Runtime runtime;
};

// A frame's source and a separate destination: the source stays as made, so every
// iteration sees the same picture; the library then copies it into the destination first,
// as it does for any host that passes two buffers.
struct FrameBuffers {
    PortraitFrame &frame;
    std::vector<uint8_t> luma, chroma;
    Image src, dst;
    ProcParam param;

    explicit FrameBuffers(PortraitFrame &f)
        : frame(f), luma(f.luma.size()), chroma(f.chroma.size()), src(f.imageOver(f.luma.data(), f.chroma.data())),
          dst(f.imageOver(luma.data(), chroma.data())), param(f.procParam(&src, &dst))
    {
    }
};

BeautyHandle *openHandle(const Case &c)
{
    return zelto::bench::openHandle(c.size.width, c.size.height, {c.soften, c.colour, c.runtime}, kModelDir);
}

std::string caseName(const Case &c)
{
    return std::string("Process/") + c.size.name + "/faces:" + std::to_string(c.faces) +
           "/soften:" + std::to_string(c.soften) + "/colour:" + (c.colour ? "on" : "off") + "/" +
           runtimeName(c.runtime);
}

// Frame times of one benchmark, summed over its iterations.
struct TimeSums {
    double stageNs[kStageCount] = {};
    double wallNs = 0, callerCpuNs = 0, workerTaskNs = 0;

    void add(const FrameTimes &t)
    {
        for (int i = 0; i < kStageCount; ++i) stageNs[i] += double(t.stageNs[i]);
        wallNs += double(t.wallNs);
        callerCpuNs += double(t.callerCpuNs);
        workerTaskNs += double(t.workerTaskNs);
    }
};

void reportStageTimes(benchmark::State &state, const TimeSums &sums)
{
    const auto perFrameMs = [](double ns) { return benchmark::Counter(ns / 1e6, benchmark::Counter::kAvgIterations); };
    for (int i = 0; i < kStageCount; ++i) {
        state.counters[std::string(stageName(Stage(i))) + "_ms"] = perFrameMs(sums.stageNs[i]);
    }
    state.counters["wall_ms"] = perFrameMs(sums.wallNs);
    state.counters["caller_ms"] = perFrameMs(sums.callerCpuNs);
    state.counters["worker_ms"] = perFrameMs(sums.workerTaskNs);
}

void benchProcess(benchmark::State &state, Case c)
{
    FrameBuffers buffers(portraitFrame(c.size.width, c.size.height, c.faces));
    BeautyHandle *handle = openHandle(c);
    for (int i = 0; i < 3; ++i) {
        zeltoGlimraProcess(handle, &buffers.param);  // first frames allocate the buffers
    }
    TimeSums sums;
    for (auto _ : state) {
        zeltoGlimraProcess(handle, &buffers.param);
        if constexpr (kStageTimes) sums.add(threadStageRecorder().last());
        benchmark::ClobberMemory();
    }
    if constexpr (kStageTimes) reportStageTimes(state, sums);
    closeHandle(handle);
}

void benchCopy(benchmark::State &state, FrameSize size)
{
    FrameBuffers buffers(portraitFrame(size.width, size.height, 1));
    for (auto _ : state) {
        std::memcpy(buffers.dst.data[0], buffers.src.data[0], buffers.frame.luma.size());
        std::memcpy(buffers.dst.data[1], buffers.src.data[1], buffers.frame.chroma.size());
        benchmark::ClobberMemory();
    }
}

void benchClassical(benchmark::State &state, FrameSize size, int faces)
{
    FrameBuffers buffers(portraitFrame(size.width, size.height, faces));
    ClassicalRetouch retouch;
    retouch.process(buffers.frame, buffers.src, &buffers.dst);
    for (auto _ : state) {
        retouch.process(buffers.frame, buffers.src, &buffers.dst);
        benchmark::ClobberMemory();
    }
}

std::string copyName(const FrameSize &size) { return std::string("Copy/") + size.name; }

std::string classicalName(const FrameSize &size, int faces)
{
    return std::string("OpenCV/") + size.name + "/faces:" + std::to_string(faces);
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (Runtime runtime : {Runtime::kIdentity, Runtime::kStandIn}) {
        for (const FrameSize &size : kSizes) {
            for (int faces : {1, 3}) {
                for (int soften : {60, 95}) {
                    for (bool colour : {false, true}) {
                        cases.push_back({size, faces, soften, colour, runtime});
                    }
                }
            }
        }
    }
    return cases;
}

void registerAll()
{
    for (const FrameSize &size : kSizes) {
        benchmark::RegisterBenchmark(copyName(size).c_str(), benchCopy, size)->Unit(benchmark::kMillisecond)->UseRealTime();
        for (int faces : {1, 3}) {
            benchmark::RegisterBenchmark(classicalName(size, faces).c_str(), benchClassical, size, faces)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    for (const Case &c : allCases()) {
        benchmark::RegisterBenchmark(caseName(c).c_str(), benchProcess, c)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

// Keeps what the table needs from every run while the console shows the usual lines.
class TableReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        double ms = 0;
        std::map<std::string, double> counters;
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // With repetitions, the median stands for the case.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string name = run.run_name.function_name;
            Result &r = results_[name];
            r.ms = run.GetAdjustedRealTime();
            for (const auto &[key, counter] : run.counters) r.counters[key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const Result *find(const std::string &name) const
    {
        const auto it = results_.find(name);
        return it == results_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Result> results_;
};

void printTimeTable(const TableReporter &reporter)
{
    std::printf("\n%-52s %8s %8s %8s", "case (ms per frame, real time)", "ms", "/copy", "cv/ours");
    for (int i = 0; i < kStageCount; ++i) std::printf(" %7s", stageName(Stage(i)));
    std::printf(" %7s %7s %7s %7s %7s\n", "wall", "caller", "worker", "overlap", "/face");
    for (const FrameSize &size : kSizes) {
        const TableReporter::Result *copy = reporter.find(copyName(size));
        if (copy != nullptr) std::printf("%-52s %8.3f\n", copyName(size).c_str(), copy->ms);
        for (int faces : {1, 3}) {
            const TableReporter::Result *cv = reporter.find(classicalName(size, faces));
            if (cv != nullptr) {
                std::printf("%-52s %8.3f", classicalName(size, faces).c_str(), cv->ms);
                copy != nullptr ? std::printf(" %8.1f\n", cv->ms / copy->ms) : std::printf(" %8s\n", "-");
            }
        }
    }
    for (const Case &c : allCases()) {
        const TableReporter::Result *ours = reporter.find(caseName(c));
        if (ours == nullptr) continue;
        const TableReporter::Result *copy = reporter.find(copyName(c.size));
        const TableReporter::Result *cv = reporter.find(classicalName(c.size, c.faces));
        std::printf("%-52s %8.3f", caseName(c).c_str(), ours->ms);
        copy != nullptr ? std::printf(" %8.2f", ours->ms / copy->ms) : std::printf(" %8s", "-");
        cv != nullptr ? std::printf(" %8.1f", cv->ms / ours->ms) : std::printf(" %8s", "-");
        for (int i = 0; i < kStageCount; ++i) {
            const auto it = ours->counters.find(std::string(stageName(Stage(i))) + "_ms");
            it != ours->counters.end() ? std::printf(" %7.3f", it->second) : std::printf(" %7s", "-");
        }
        for (const char *key : {"wall_ms", "caller_ms", "worker_ms"}) {
            const auto it = ours->counters.find(key);
            it != ours->counters.end() ? std::printf(" %7.3f", it->second) : std::printf(" %7s", "-");
        }
        if (ours->counters.count("wall_ms") != 0) {
            const auto &k = ours->counters;
            // Time both threads worked at once; the soften stage (its own marks included)
            // shared among the faces.
            std::printf(" %7.3f %7.3f", k.at("caller_ms") + k.at("worker_ms") - k.at("wall_ms"),
                        (k.at("retouch_ms") + k.at("guided_ms") + k.at("soften_ms")) / c.faces);
        }
        std::printf("\n");
    }
}

// Every level of the face modules at 100: spots, under-eye, face shape and make-up.
void setFaceModules(BeautyHandle *handle)
{
    const int32_t keys[] = {kZEzglm_despot_level, kZEzglm_underEye_level, kZEzglm_faceSlim_level,
                            kZEzglm_eyeEnlarge_level, kZEzglm_noseSlim_level, kZEzglm_chin_level,
                            kZEzglm_lip_level, kZEzglm_blush_level, kZEzglm_teethWhite_level};
    for (int32_t key : keys) {
        ParamData data{};
        data.value = 100;
        zeltoGlimraSetParam(handle, key, &data);
    }
}

// Heap of one handle from Create to Destroy over Init and ten frames, under the identity
// runtime (no weights; its tensors are not counted), and the allocations of frames 2 to 10;
// soften 95 and colour on, alone and with every face module at 100.
void printMemoryRow(const FrameSize &size, int faces, bool faceModules)
{
    const Case c{size, faces, 95, true, Runtime::kIdentity};
    FrameBuffers buffers(portraitFrame(size.width, size.height, faces));
    startHeapMeter();
    BeautyHandle *handle = openHandle(c);
    if (faceModules) setFaceModules(handle);
    zeltoGlimraProcess(handle, &buffers.param);
    resetAllocationCount();
    constexpr int kFrames = 9;
    for (int i = 0; i < kFrames; ++i) zeltoGlimraProcess(handle, &buffers.param);
    const HeapFigures held = readHeapMeter();
    closeHandle(handle);
    const HeapFigures after = readHeapMeter();
    stopHeapMeter();
    const std::string name = std::string(size.name) + "/faces:" + std::to_string(faces) + "/soften:95/colour:on" +
                             (faceModules ? "/face modules:100" : "");
    std::printf("%-56s %10.2f %10.2f %14.1f   (%lld bytes left after Destroy)\n", name.c_str(),
                double(after.peakBytes) / (1 << 20), double(held.liveBytes) / (1 << 20),
                double(held.allocations) / kFrames, static_cast<long long>(after.liveBytes));
}

void printMemoryTable()
{
    std::printf("\n%-56s %10s %10s %14s\n", "heap per handle (identity runtime)", "peak MB", "held MB",
                "allocs/frame");
    for (const FrameSize &size : kSizes) {
        for (int faces : {1, 3}) {
            for (bool faceModules : {false, true}) printMemoryRow(size, faces, faceModules);
        }
    }
}

// Runs one 256 × 256 network through the runtime adapter, so that a runtime that cannot run
// the default models stops the program instead of timing frames that pass unchanged.
void checkRuntime(Runtime runtime)
{
    useRuntime(runtime);
    const std::string path = std::string(kModelDir) + "/skin_smooth_256.onnx";
    ModelHandle *model = createModel("output", path.c_str(), "input", 0, 0, "check");
    std::vector<uint8_t> in(256 * 256 * 3), out(in.size());
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>((i * 7) % 251);
    const bool ran = model != nullptr && forwardModel(model, in.data(), nullptr, 256, 256, 3, 0) == 0 &&
                     fetchQuantizedOutput(model, out.data()) == 0;
    releaseModel(&model);
    if (!ran || (runtime == Runtime::kIdentity && out != in)) {
        std::fprintf(stderr, "the %s runtime does not run %s\n", runtimeName(runtime), path.c_str());
        std::exit(1);
    }
}

const FrameSize *sizeNamed(const char *name)
{
    for (const FrameSize &size : kSizes) {
        if (std::strcmp(name, size.name) == 0) return &size;
    }
    std::fprintf(stderr, "unknown frame size %s\n", name);
    return nullptr;
}

bool facesInRange(const char *text)
{
    const int faces = std::atoi(text);
    if (faces >= 1 && faces <= 3) return true;
    std::fprintf(stderr, "faces must be 1 to 3, not %s\n", text);
    return false;
}

// --frames SIZE FACES SOFTEN COLOUR N
int runFrames(char **argv)
{
    const FrameSize *size = sizeNamed(argv[0]);
    if (size == nullptr || !facesInRange(argv[1])) return 2;
    const Case c{*size, std::atoi(argv[1]), std::atoi(argv[2]), std::strcmp(argv[3], "on") == 0, Runtime::kIdentity};
    FrameBuffers buffers(portraitFrame(c.size.width, c.size.height, c.faces));
    BeautyHandle *handle = openHandle(c);
    zeltoGlimraProcess(handle, &buffers.param);
    const int frames = std::max(1, std::atoi(argv[4]));
    benchFrameWindow(handle, &buffers.param, frames);
    closeHandle(handle);
    // FNV-1a of the output planes: builds with and without the stage marks must agree.
    uint64_t hash = 1469598103934665603ull;
    for (const std::vector<uint8_t> *plane : {&buffers.luma, &buffers.chroma}) {
        for (uint8_t byte : *plane) hash = (hash ^ byte) * 1099511628211ull;
    }
    std::printf("frames %d output %016llx\n", frames, static_cast<unsigned long long>(hash));
    return 0;
}

// --computed SIZE FACES SOFTEN COLOUR
int printComputed(char **argv)
{
    const FrameSize *size = sizeNamed(argv[0]);
    if (size == nullptr || !facesInRange(argv[1])) return 2;
    const Case c{*size, std::atoi(argv[1]), std::atoi(argv[2]), std::strcmp(argv[3], "on") == 0, Runtime::kIdentity};
    FrameBuffers buffers(portraitFrame(c.size.width, c.size.height, c.faces));
    BeautyHandle *handle = openHandle(c);
    zeltoGlimraProcess(handle, &buffers.param);
    zeltoGlimraProcess(handle, &buffers.param);
    const double bytes = static_cast<double>(handle->imageBundle->computedBytes(handle->frameContext));
    const double frame = 1.5 * c.size.width * c.size.height;
    std::printf("%s computed %.1f%% of the frame's bytes\n", caseName(c).c_str(), 100.0 * bytes / frame);
    closeHandle(handle);
    return 0;
}

// --write-frame SIZE FACES FILE
int writeFrame(char **argv)
{
    const FrameSize *size = sizeNamed(argv[0]);
    if (size == nullptr || !facesInRange(argv[1])) return 2;
    if (!saveFrame(portraitFrame(size->width, size->height, std::atoi(argv[1])), argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    cv::setNumThreads(1);  // the alternative on one core, like our caller thread
    if (argc == 7 && std::strcmp(argv[1], "--frames") == 0) {
        return runFrames(argv + 2);
    }
    if (argc == 6 && std::strcmp(argv[1], "--computed") == 0) {
        return printComputed(argv + 2);
    }
    if (argc == 5 && std::strcmp(argv[1], "--write-frame") == 0) {
        return writeFrame(argv + 2);
    }
    benchmark::Initialize(&argc, argv);
    checkRuntime(Runtime::kIdentity);
    checkRuntime(Runtime::kStandIn);
    registerAll();
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTimeTable(reporter);
    printMemoryTable();
    benchmark::Shutdown();
    return 0;
}
