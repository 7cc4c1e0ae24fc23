// The local corrections on one 600-pixel face of a 1080p NV21 frame: spot removal and
// under-eye lightening at level 100, each alone and both, after the mask stage has built the
// face mask. The face is the mask template's outline scaled to 600 pixels from jaw end to jaw
// end, on skin with a fine random grain, 30 dark spots and shadows under the eyes; the frame
// is refilled before each run, outside the timing. No peer library does this work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "aiskin/face_corrections.h"
#include "core/frame_context.h"
#include "image/image.h"
#include "mask/facial_mask.h"
#include "mask/mask_data.h"
#include "pool/worker_pool.h"

namespace {

using namespace zelto;

constexpr int32_t kW = 1920, kH = 1080;
constexpr float kScale = 600.0f / 110.0f;  // template jaw ends are 110 pixels apart
constexpr float kOriginX = 660, kOriginY = -150;

struct FaceFrame {
    WorkerPool pool{"bench-corrections"};
    FacialMask mask;
    FaceCorrections corrections;
    Image *frame = createImage(kW, kH, kW, kZEImageFormat_NV21);
    std::vector<uint8_t> original;
    std::vector<int32_t> points;
    FaceRect rect{};
    int32_t roll = 0;
    FaceRoi roi;

    FaceFrame()
    {
        pool.start();
        mask.init(kW, kH, nullptr, &pool);
        corrections.init(kW, kH);
        std::mt19937 rng(5);
        const size_t luma = static_cast<size_t>(kW) * kH;
        original.resize(luma * 3 / 2);
        for (size_t i = 0; i < luma; ++i) original[i] = static_cast<uint8_t>(150 + rng() % 7);
        for (size_t i = luma; i < original.size(); i += 2) {
            original[i] = 150;
            original[i + 1] = 112;
        }
        int minX = kW, minY = kH, maxX = 0, maxY = 0;
        for (int i = 0; i < kLandmarkCount; ++i) {
            const int32_t x = static_cast<int32_t>(kOriginX + kScale * kTemplateLandmarks[i][0]);
            const int32_t y = static_cast<int32_t>(kOriginY + kScale * kTemplateLandmarks[i][1]);
            points.insert(points.end(), {x, y});
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        rect = {minX, minY, maxX, maxY};
        // Spots over the cheeks and forehead, shadows under the eyes.
        for (int k = 0; k < 30; ++k) {
            const float cx = kOriginX + kScale * (60 + (k * 37) % 80), cy = kOriginY + kScale * (50 + (k * 53) % 130);
            const float r = 2.0f + static_cast<float>(k % 10);
            for (int y = int(cy - r); y <= int(cy + r); ++y)
                for (int x = int(cx - r); x <= int(cx + r); ++x)
                    if (std::hypot(x - cx, y - cy) <= r) original[static_cast<size_t>(y) * kW + x] -= 20;
        }
        for (int eye : {48, 60}) {
            const float ex = kOriginX + kScale * kTemplateLandmarks[eye][0];
            const float ey = kOriginY + kScale * kTemplateLandmarks[eye][1];
            for (int y = int(ey); y < int(ey + 70); ++y)
                for (int x = int(ex - 70); x < int(ex + 70); ++x)
                    original[static_cast<size_t>(y) * kW + x] -= static_cast<uint8_t>(15 * std::exp(-((x - ex) * (x - ex) + (y - ey - 25) * (y - ey - 25)) / 900.0f));
        }
        refill();
        FaceInfo info{&rect, 1, 0, &roll};
        FaceOutline outline{};
        outline.i32FacesNum = 1;
        outline.ppOutlines = points.data();
        outline.i32OutlineNumOneFace = kLandmarkCount;
        outline.iConfidenceNumOneFace = 1;
        outline.iPoseNumOneFace = 3;
        FrameContext ctx;
        ctx.src = frame;
        mask.updateFaceRoi(frame, &info);
        mask.calcSkinMask(&ctx, &outline, false);
        mask.getFaceRoi(&roi);
    }
    ~FaceFrame()
    {
        pool.stop();
        mask.uninit();
        releaseImage(frame);
    }
    void refill() { std::copy(original.begin(), original.end(), frame->data[0]); }
};

void corrections(benchmark::State &state, int despot, int underEye)
{
    FaceFrame f;
    for (auto _ : state) {
        state.PauseTiming();
        f.refill();
        state.ResumeTiming();
        f.corrections.process(f.frame, f.roi, &f.mask, despot, underEye);
        benchmark::ClobberMemory();
    }
    state.counters["face_px"] = static_cast<double>(f.roi.rects[0].right - f.roi.rects[0].left);
}

}  // namespace

BENCHMARK_CAPTURE(corrections, despot100, 100, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(corrections, underEye100, 0, 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(corrections, both100, 100, 100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
