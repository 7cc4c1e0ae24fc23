// The face-shape warp of one face about 600 pixels wide in a 1080p NV21 frame, all four
// controls at 100, on the calling thread alone and with the handle's worker; at level 0; and
// beside it OpenCV's remap of the same region (luma, and the chroma pairs at half size) from
// maps made beforehand, on one thread. Counters: the pixels of the face's region (luma and
// chroma pairs) and the allocations per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "image/image.h"
#include "mask/mask_data.h"
#include "pool/worker_pool.h"
#include "shape/face_shape.h"
#include "shape/shape_field.h"

namespace {

std::atomic<long> gAllocations{0};

}  // namespace

// Every allocation of the program goes through these (the module's buffers use new), so the
// count between two points is the allocations in between. GCC takes the replaced operators'
// free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void *operator new[](size_t size, const std::nothrow_t &t) noexcept { return operator new(size, t); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace zelto;

namespace {

constexpr int32_t kW = 1920, kH = 1080;
// The template's jaw is 110 pixels across at the eyes (points 0 and 18).
constexpr float kFaceScale = 600.0f / 110.0f;

std::vector<int32_t> facePoints()
{
    std::vector<int32_t> p;
    for (int i = 0; i < kLandmarkCount; ++i) {
        p.push_back(static_cast<int32_t>(std::lround(960 + (kTemplateLandmarks[i][0] - 100) * kFaceScale)));
        p.push_back(static_cast<int32_t>(std::lround(520 + (kTemplateLandmarks[i][1] - 135) * kFaceScale)));
    }
    return p;
}

struct Scene {
    Image *frame = createImage(kW, kH, kW, kZEImageFormat_NV21);
    std::vector<int32_t> points = facePoints();
    FaceOutline outline{};
    ShapeLevels levels;

    explicit Scene(int32_t level)
    {
        for (size_t i = 0; i < static_cast<size_t>(kW) * kH * 3 / 2; ++i) {
            frame->data[0][i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
        }
        outline.i32FacesNum = 1;
        outline.ppOutlines = points.data();
        outline.i32OutlineNumOneFace = kLandmarkCount;
        outline.iConfidenceNumOneFace = 1;
        outline.iPoseNumOneFace = 3;
        levels.faceSlim = levels.eyeEnlarge = levels.noseSlim = levels.chin = level;
    }
    ~Scene() { releaseImage(frame); }

    void configure(FaceShape &shape) const
    {
        const int32_t keys[] = {kZEzglm_faceSlim_level, kZEzglm_eyeEnlarge_level, kZEzglm_noseSlim_level,
                                kZEzglm_chin_level};
        for (int32_t key : keys) {
            ParamData d{};
            d.value = levels.faceSlim;
            shape.setParam(key, &d);
        }
    }

    // The face's region: the bounds of its warps' discs, in whole pixels inside the frame.
    cv::Rect region() const
    {
        FaceWarps w;
        buildFaceWarps(points.data(), levels, kW, kH, &w);
        const int x0 = std::max(0, static_cast<int>(std::floor(w.minX / 8)) * 8);
        const int y0 = std::max(0, static_cast<int>(std::floor(w.minY / 8)) * 8);
        const int x1 = std::min(kW, static_cast<int>(std::ceil(w.maxX / 8)) * 8);
        const int y1 = std::min(kH, static_cast<int>(std::ceil(w.maxY / 8)) * 8);
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

void countPixels(benchmark::State &state, const cv::Rect &r)
{
    state.counters["region_px"] = static_cast<double>(r.area() + r.area() / 4);
    state.counters["region_w"] = r.width;
    state.counters["region_h"] = r.height;
}

void runShape(benchmark::State &state, int32_t level, bool twoThreads)
{
    Scene scene(level);
    WorkerPool pool("bench-shape");
    if (twoThreads) {
        pool.start();
    }
    FaceShape shape;
    shape.init(kW, kH, twoThreads ? &pool : nullptr);
    scene.configure(shape);
    shape.process(scene.frame, &scene.outline);  // the first frame
    const long before = gAllocations.load();
    for (auto _ : state) {
        shape.process(scene.frame, &scene.outline);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
    countPixels(state, scene.region());
    shape.uninit();
    pool.stop();
}

void BM_Shape_600pxFace_1080p_OneThread(benchmark::State &state) { runShape(state, 100, false); }
void BM_Shape_600pxFace_1080p_TwoThreads(benchmark::State &state) { runShape(state, 100, true); }
void BM_Shape_Level0_1080p(benchmark::State &state) { runShape(state, 0, true); }

// The same region remapped by OpenCV from float maps of the module's own field (luma at full
// size, the chroma pairs at half size with the field halved), maps made before the timing.
void BM_Shape_OpenCvRemap_600pxFace_1080p(benchmark::State &state)
{
    cv::setNumThreads(1);
    Scene scene(100);
    const cv::Rect r = scene.region();
    FaceWarps w;
    buildFaceWarps(scene.points.data(), scene.levels, kW, kH, &w);
    cv::Mat mapX(r.height, r.width, CV_32F), mapY(r.height, r.width, CV_32F);
    cv::Mat halfX(r.height / 2, r.width / 2, CV_32F), halfY(r.height / 2, r.width / 2, CV_32F);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            float sx, sy;
            backwardMap(w, static_cast<float>(r.x + x), static_cast<float>(r.y + y), &sx, &sy);
            mapX.at<float>(y, x) = sx - static_cast<float>(r.x);
            mapY.at<float>(y, x) = sy - static_cast<float>(r.y);
            if ((x | y) % 2 == 0 && y / 2 < halfX.rows && x / 2 < halfX.cols) {
                halfX.at<float>(y / 2, x / 2) = (sx - static_cast<float>(r.x)) / 2;
                halfY.at<float>(y / 2, x / 2) = (sy - static_cast<float>(r.y)) / 2;
            }
        }
    }
    cv::Mat luma(kH, kW, CV_8UC1, scene.frame->data[0]);
    cv::Mat chroma(kH / 2, kW / 2, CV_8UC2, scene.frame->data[1]);
    const cv::Rect half(r.x / 2, r.y / 2, r.width / 2, r.height / 2);
    cv::Mat lumaCopy = luma(r).clone(), chromaCopy = chroma(half).clone();
    for (auto _ : state) {
        luma(r).copyTo(lumaCopy);
        chroma(half).copyTo(chromaCopy);
        cv::Mat lumaOut = luma(r), chromaOut = chroma(half);
        cv::remap(lumaCopy, lumaOut, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::remap(chromaCopy, chromaOut, halfX, halfY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
    countPixels(state, r);
}

}  // namespace

BENCHMARK(BM_Shape_600pxFace_1080p_OneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Shape_600pxFace_1080p_TwoThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Shape_Level0_1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Shape_OpenCvRemap_600pxFace_1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
