// ColorAdjust::process on the 1/8-scale working images of a 1080p and a 4000 x 3000 frame:
// one region (colour table over the whole image), two regions (colour over the whole image,
// white inside a body mask) and two tables merged into one region. Each is timed starting
// from the working image (as after the guided soften) and from the frame (with the scaling
// into smallInput). A table build is timed alone. No peer library does this work.
#include <benchmark/benchmark.h>

#include <random>

#include "color/color_adjust.h"
#include "color/color_lut.h"
#include "image/image.h"
#include "output/image_bundle.h"

using namespace zelto;

namespace {

class BodyMask : public MaskSource {
public:
    bool getFaceRoi(FaceRoi *) const override { return false; }
    const Image *getSkinMask() override { return mask; }
    const Image *getBodyMask() override { return mask; }
    bool getFaceMask(int32_t, int32_t, int32_t, int32_t, int32_t, Image *, int32_t) override { return false; }
    Image *mask = nullptr;
};

void fillRandom(uint8_t *bytes, size_t n, std::mt19937 &rng)
{
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(rng());
    }
}

enum Work { kOneRegion, kTwoRegions, kTwoTablesOneRegion };

struct Scene {
    Scene(int32_t width, int32_t height, Work work)
    {
        std::mt19937 rng(1);
        frame = createImage(width, height, width, kZEImageFormat_NV21);
        fillRandom(frame->data[0], static_cast<size_t>(width) * height * 3 / 2, rng);
        bundle.stage(frame, frame, &ctx);
        const Image &small = *ctx.smallWork;
        masks.mask = createImage(small.width, small.height, small.width, kZEImageFormat_GRAY);
        fillRandom(masks.mask->data[0], static_cast<size_t>(small.width) * small.height, rng);
        module.init(&masks, nullptr);
        set(kZEzglm_color_level, 80);
        set(kZEzglm_white_level, work == kOneRegion ? 0 : 60);
        set(kZEzglm_whitelut_fuse_region, work == kTwoRegions ? kZElutFuseRegion_body : kZElutFuseRegion_fullscale);
    }
    ~Scene()
    {
        module.uninit();
        releaseImage(masks.mask);
        bundle.release(&ctx);
        releaseImage(frame);
    }
    void set(int32_t key, int32_t value)
    {
        ParamData data{};
        data.value = value;
        module.setParam(key, &data);
    }

    Image *frame = nullptr;
    ImageBundle bundle{8};
    FrameContext ctx;
    BodyMask masks;
    ColorAdjust module;
};

// Arguments: frame width, frame height, work, 1 to start from the frame (scaling included).
void BM_ColorAdjustProcess(benchmark::State &state)
{
    Scene scene(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                static_cast<Work>(state.range(2)));
    const bool fromFrame = state.range(3) != 0;
    for (auto _ : state) {
        scene.ctx.processed = !fromFrame;
        scene.module.process(&scene.ctx);
        benchmark::DoNotOptimize(scene.ctx.smallWork->data[0]);
    }
    state.counters["small_w"] = scene.ctx.smallWork->width;
    state.counters["small_h"] = scene.ctx.smallWork->height;
}

void processArgs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"w", "h", "work", "from_frame"});
    for (const auto &size : {std::pair<int, int>{1080, 1920}, std::pair<int, int>{4000, 3000}}) {
        for (int work : {kOneRegion, kTwoRegions, kTwoTablesOneRegion}) {
            for (int fromFrame : {0, 1}) {
                b->Args({size.first, size.second, work, fromFrame});
            }
        }
    }
}
BENCHMARK(BM_ColorAdjustProcess)->Apply(processArgs)->Unit(benchmark::kMicrosecond);

void BM_SkinColorTableBuild(benchmark::State &state)
{
    SkinColorLut lut;
    int32_t level = 0;
    for (auto _ : state) {
        lut.buildTable(level);
        level = level == 20 ? 80 : 20;
        benchmark::DoNotOptimize(lut.outputImage()->data[0]);
    }
}
BENCHMARK(BM_SkinColorTableBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
