// The per-frame mask work on a 1080p NV21 frame: calcSkinMask with the lookup skin mask and
// the face warp of one and of three faces, and the warp alone. Each face is the template's
// outline at half size (about 440 frame pixels wide, 55 at 1/8 scale). There is no peer
// library for this piecewise template warp, so the figures stand alone.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/frame_context.h"
#include "image/image.h"
#include "mask/facial_mask.h"
#include "mask/mask_data.h"
#include "pool/worker_pool.h"

namespace {

using namespace zelto;

constexpr int32_t kW = 1920;
constexpr int32_t kH = 1080;

struct Frame {
    WorkerPool pool{"bench-mask"};
    FacialMask mask;
    FrameContext ctx;
    std::vector<int32_t> points;
    FaceOutline outline{};
    std::vector<FaceRect> rects;
    std::vector<int32_t> rolls;
    FaceInfo info{};

    explicit Frame(int faces)
    {
        mask.init(kW, kH, nullptr, &pool);
        ctx.src = createImage(kW, kH, kW, kZEImageFormat_NV21);
        ctx.smallInput = createImage(240, 144, 240, kZEImageFormat_NV21);
        ctx.smallBgr = createImage(240, 144, 240, kZEImageFormat_BGR24);
        std::mt19937 rng(3);
        for (int i = 0; i < kW * kH * 3 / 2; ++i) {
            ctx.src->data[0][i] = uint8_t(100 + rng() % 80);
        }
        for (int f = 0; f < faces; ++f) {
            const int x = 10 + 75 * f;
            const int y = 20;
            for (int i = 0; i < kLandmarkCount; ++i) {
                points.push_back(8 * (x + kTemplateLandmarks[i][0] / 2));
                points.push_back(8 * (y + kTemplateLandmarks[i][1] / 2));
            }
            rects.push_back({8 * (x + 22), 8 * (y + 42), 8 * (x + 77), 8 * (y + 94)});
            rolls.push_back(0);
        }
        outline.i32FacesNum = faces;
        outline.ppOutlines = points.data();
        outline.i32OutlineNumOneFace = kLandmarkCount;
        outline.iConfidenceNumOneFace = 1;
        outline.iPoseNumOneFace = 3;
        info = {rects.data(), faces, 0, rolls.data()};
        mask.updateFaceRoi(ctx.src, &info);
    }
    ~Frame()
    {
        mask.uninit();
        for (Image *i : {ctx.src, ctx.smallInput, ctx.smallBgr}) {
            releaseImage(i);
        }
    }
};

void calcSkinMask(benchmark::State &state)
{
    Frame frame(static_cast<int>(state.range(0)));
    const bool needSkin = state.range(1) != 0;
    for (auto _ : state) {
        frame.mask.calcSkinMask(&frame.ctx, &frame.outline, needSkin);
        benchmark::DoNotOptimize(frame.mask.slot(MASK_FACE_FROM_WARP)->data[0][0]);
    }
}

}  // namespace

BENCHMARK(calcSkinMask)
    ->ArgNames({"faces", "skin"})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
