// The detail add-back (ImageBundle::finish: output rows made from the small images' rows, on
// one thread and on two with the handle's worker) beside a plain memcpy of the frame's luma
// and chroma planes, the bare memory traffic of the same bytes, with the frame in cache and
// cold (each copy to and from frames not touched since the cache was filled by others). The
// add-back over stored full-size upscales is timed too, to show what the upscales cost. The
// finish runs on random small images (every byte to compute) and on agreeing ones with weights
// of 255 (nothing to compute: the cost of finding that out); "changed:2" changes every small
// byte by a small step (1 to 20 either way), as a retouch does, where the add-back's change
// stays within a signed byte.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/image.h"
#include "image/resize.h"
#include "output/add_back.h"
#include "output/image_bundle.h"
#include "pool/worker_pool.h"

using namespace zelto;

namespace {

void fillRandom(Image *image, size_t bytes, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t i = 0; i < bytes; ++i) {
        image->data[0][i] = static_cast<uint8_t>(byte(rng));
    }
}

size_t frameBytes(const Image &frame) { return static_cast<size_t>(frame.stride[0]) * frame.height * 3 / 2; }

// One in-place frame after the small-scale stages ran, as finish sees it.
struct Scene {
    Scene(int32_t width, int32_t height, bool weighted, int changed = 1)
    {
        std::mt19937 rng(1);
        frame = createImage(width, height, width, kZEImageFormat_NV21);
        fillRandom(frame, frameBytes(*frame), rng);
        bundle.stage(frame, frame, &ctx);
        const Image &small = *ctx.smallInput;
        fillRandom(ctx.smallInput, frameBytes(small), rng);
        if (changed == 1) {
            fillRandom(ctx.smallWork, frameBytes(small), rng);
        } else if (changed == 2) {
            std::uniform_int_distribution<int> step(1, 20);
            for (size_t i = 0; i < frameBytes(small); ++i) {
                const int b = ctx.smallInput->data[0][i];
                ctx.smallWork->data[0][i] = static_cast<uint8_t>(b < 128 ? b + step(rng) : b - step(rng));
            }
        } else {
            copyImage(ctx.smallWork, ctx.smallInput);
        }
        if (weighted) {
            const size_t bytes = static_cast<size_t>(small.width) * small.height;
            ctx.detailWeight = createImage(small.width, small.height, small.width, kZEImageFormat_GRAY);
            if (changed) {
                fillRandom(ctx.detailWeight, bytes, rng);
            } else {
                std::memset(ctx.detailWeight->data[0], 255, bytes);
            }
        }
        ctx.processed = true;
    }
    ~Scene()
    {
        bundle.release(&ctx);
        releaseImage(frame);
    }

    Image *frame = nullptr;
    ImageBundle bundle{8};
    FrameContext ctx;
};

void setBytes(benchmark::State &state, const Image &frame)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frameBytes(frame)));
}

void BM_Finish(benchmark::State &state)
{
    Scene scene(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), state.range(2) != 0,
                static_cast<int>(state.range(3)));
    for (auto _ : state) {
        scene.bundle.finish(&scene.ctx);
        benchmark::ClobberMemory();
    }
    setBytes(state, *scene.frame);
}

// The same with the handle's worker taking half of the rows.
void BM_FinishTwoThreads(benchmark::State &state)
{
    Scene scene(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), state.range(2) != 0,
                static_cast<int>(state.range(3)));
    WorkerPool pool("bench");
    pool.start();
    scene.bundle.setPool(&pool);
    for (auto _ : state) {
        scene.bundle.finish(&scene.ctx);
        benchmark::ClobberMemory();
    }
    pool.stop();
    setBytes(state, *scene.frame);
}

// The add-back rows of both planes over upscaled pictures made once.
void BM_AddBackOnly(benchmark::State &state)
{
    Scene scene(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), state.range(2) != 0);
    const Image &f = *scene.frame;
    Image *u1 = createImage(f.width, f.height, f.stride[0], f.format);
    Image *u2 = createImage(f.width, f.height, f.stride[0], f.format);
    Image *w = createImage(f.width, f.height, f.stride[0], kZEImageFormat_GRAY);
    resizeYuv420(scene.ctx.smallInput, u1);
    resizeYuv420(scene.ctx.smallWork, u2);
    const uint8_t *weight = nullptr;
    if (scene.ctx.detailWeight != nullptr) {
        resizeGrey(scene.ctx.detailWeight, w, 0, f.height);
        weight = w->data[0];
    }
    for (auto _ : state) {
        for (int32_t y = 0; y < f.height; ++y) {
            const size_t i = static_cast<size_t>(y) * f.stride[0];
            addBackRow(f.data[0] + i, u1->data[0] + i, u2->data[0] + i, weight ? weight + i : nullptr,
                       f.data[0] + i, f.width);
        }
        for (int32_t y = 0; y < f.height / 2; ++y) {
            const size_t i = static_cast<size_t>(y) * f.stride[0];
            addBackRow(f.data[1] + i, u1->data[1] + i, u2->data[1] + i, nullptr, f.data[1] + i, f.width);
        }
        benchmark::ClobberMemory();
    }
    setBytes(state, f);
    releaseImage(u1);
    releaseImage(u2);
    releaseImage(w);
}

void BM_MemcpyPlanes(benchmark::State &state)
{
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    Image *src = createImage(width, height, width, kZEImageFormat_NV21);
    Image *dst = createImage(width, height, width, kZEImageFormat_NV21);
    const size_t luma = static_cast<size_t>(width) * height;
    std::memset(src->data[0], 7, luma * 3 / 2);
    std::memset(dst->data[0], 0, luma * 3 / 2);
    for (auto _ : state) {
        std::memcpy(dst->data[0], src->data[0], luma);
        std::memcpy(dst->data[1], src->data[1], luma / 2);
        benchmark::ClobberMemory();
    }
    setBytes(state, *src);
    releaseImage(src);
    releaseImage(dst);
}

// A copy between frames that are cold: 16 pairs of frames (at least 96 MB at 1080p and 576 MB
// at 4000 x 3000), copied in turn, so each has left the cache by the time it comes back.
void BM_MemcpyPlanesCold(benchmark::State &state)
{
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    const size_t luma = static_cast<size_t>(width) * height;
    constexpr int kPairs = 16;
    std::vector<std::vector<uint8_t>> frames(2 * kPairs, std::vector<uint8_t>(luma * 3 / 2, 7));
    int next = 0;
    for (auto _ : state) {
        std::vector<uint8_t> &src = frames[2 * next], &dst = frames[2 * next + 1];
        std::memcpy(dst.data(), src.data(), luma);
        std::memcpy(dst.data() + luma, src.data() + luma, luma / 2);
        benchmark::ClobberMemory();
        next = (next + 1) % kPairs;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(luma * 3 / 2));
}

void frameSizes(benchmark::internal::Benchmark *b)
{
    for (int weighted : {0, 1}) {
        b->Args({1920, 1080, weighted});
        b->Args({4000, 3000, weighted});
    }
    b->ArgNames({"w", "h", "weight"})->Unit(benchmark::kMillisecond);
}

void finishCases(benchmark::internal::Benchmark *b)
{
    for (int changed : {1, 2, 0}) {
        for (int weighted : {0, 1}) {
            b->Args({1920, 1080, weighted, changed});
            b->Args({4000, 3000, weighted, changed});
        }
    }
    b->ArgNames({"w", "h", "weight", "changed"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Finish)->Apply(finishCases);
BENCHMARK(BM_FinishTwoThreads)->Apply(finishCases)->UseRealTime();
BENCHMARK(BM_AddBackOnly)->Apply(frameSizes);
BENCHMARK(BM_MemcpyPlanes)->Args({1920, 1080})->Args({4000, 3000})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPlanesCold)->Args({1920, 1080})->Args({4000, 3000})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
