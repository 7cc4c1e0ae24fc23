// The guided soften filter on the 1/8-scale images of a 1080p and a 4000 x 3000 frame: the
// whole guidedSoften (downscale, analysis, blur, blend) and its analysis alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "aiskin/cv_soften.h"
#include "image/image.h"

namespace {

using namespace zelto;

// One eighth of a frame side, rounded up to a multiple of 16: 1080 / 8 = 135, then (135 + 15) / 16
// = 9 and 9 * 16 = 144, while 1920 gives exactly 240. The larger frame becomes 512 x 384.
int32_t smallSide(int32_t side) { return (side / 8 + 15) / 16 * 16; }

// Answers the filter's mask queries with full skin and no face or body region. The mask borrows
// the bytes of pixels, so a copied object would still point into the first one's buffer.
class SkinEverywhere : public MaskSource {
public:
    explicit SkinEverywhere(int32_t w, int32_t h) : pixels(static_cast<size_t>(w) * h, 255)
    {
        mask.format = kZEImageFormat_GRAY;
        mask.width = mask.stride[0] = w;
        mask.height = h;
        mask.data[0] = pixels.data();
    }
    bool getFaceRoi(FaceRoi *) const override { return false; }
    const Image *getSkinMask() override { return &mask; }
    const Image *getBodyMask() override { return nullptr; }
    bool getFaceMask(int32_t, int32_t, int32_t, int32_t, int32_t, Image *, int32_t) override { return false; }

private:
    std::vector<uint8_t> pixels;
    Image mask{};
};

struct Frame {
    int32_t w, h, sw, sh;
    Image *frame, *smallInput, *smallWork;
    FrameContext ctx;
    // The initialisers run in member order, so w, h, sw and sh are set before the createImage
    // calls read them.
    Frame(int32_t w_, int32_t h_)
        : w(w_), h(h_), sw(smallSide(w_)), sh(smallSide(h_)), frame(createImage(w, h, w, kZEImageFormat_NV21)),
          smallInput(createImage(sw, sh, sw, kZEImageFormat_NV21)), smallWork(createImage(sw, sh, sw, kZEImageFormat_NV21))
    {
        // The luma stays between 68 and 200 (128 ± 60, plus 0 to 12), so the cast to a byte never
        // wraps.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame->data[0][static_cast<size_t>(y) * w + x] =
                    static_cast<uint8_t>(128 + 60 * std::sin(x * 0.013) * std::cos(y * 0.011) + (x ^ y) % 13);
        std::memset(frame->data[1], 128, static_cast<size_t>(w) * h / 2);
        ctx.src = frame;
        ctx.smallInput = smallInput;
        ctx.smallWork = smallWork;
    }
    ~Frame()
    {
        for (Image *i : {frame, smallInput, smallWork}) releaseImage(i);
        // The constructor allocates no detailWeight; one found here was attached to the context
        // during the run and is freed with the frame.
        if (ctx.detailWeight != nullptr) releaseImage(ctx.detailWeight);
    }
};

void BM_GuidedSoften(benchmark::State &state)
{
    Frame f(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    SkinEverywhere skin(f.sw, f.sh);
    CvSoften soften;
    soften.setRefs(&skin, nullptr);
    for (auto _ : state) {
        if (soften.guidedSoften(&f.ctx, 45) != 0) {
            state.SkipWithError("guidedSoften failed");
            // The loop must be left by hand after SkipWithError, which does not end the iteration
            // itself.
            break;
        }
        benchmark::DoNotOptimize(f.smallWork->data[0]);
    }
}

void BM_ComputeSoftenAlpha(benchmark::State &state)
{
    Frame f(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    std::vector<uint8_t> alpha(static_cast<size_t>(f.sw) * f.sh), contrast(alpha.size());
    CvSoften soften;
    for (auto _ : state) {
        soften.computeSoftenAlpha(f.smallInput->data[0], alpha.data(), contrast.data(), f.sw, f.sh, 45);
        benchmark::DoNotOptimize(alpha.data());
    }
}

BENCHMARK(BM_GuidedSoften)->ArgNames({"w", "h"})->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeSoftenAlpha)->ArgNames({"w", "h"})->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
