#include "output/image_bundle.h"

#include <new>

#include "core/log.h"
#include "image/image.h"
#include "output/add_back.h"

namespace zelto {
namespace {

int32_t roundUp16(int32_t v) { return (v + 15) / 16 * 16; }

// Whether a grey image can serve as the detail weight.
bool usableWeight(const Image *weight)
{
    return weight != nullptr && weight->data[0] != nullptr && weight->width > 0 && weight->height > 0;
}

}  // namespace

void ImageBundle::stage(Image *srcImage, Image *dstImage, FrameContext *ctx)
{
    ctx->src = srcImage;
    ctx->dst = dstImage;
    output_ = dstImage;
    const int32_t ws = roundUp16(srcImage->width / scale_);
    const int32_t hs = roundUp16(srcImage->height / scale_);
    if (ctx->smallInput == nullptr) {
        ctx->smallInput = createImage(ws, hs, ws, srcImage->format);
    }
    if (ctx->smallWork == nullptr) {
        ctx->smallWork = createImage(ws, hs, ws, srcImage->format);
    }
    if (ctx->smallBgr == nullptr) {
        ctx->smallBgr = createImage(ws, hs, ws, kZEImageFormat_BGR24);
    }
    GLM_LOGI("image bundle small size(%d, %d)", ctx->smallInput ? ctx->smallInput->width : 0,
             ctx->smallWork ? ctx->smallWork->height : 0);
}

void ImageBundle::finish(FrameContext *ctx)
{
    if (!ctx->processed) {
        GLM_LOGI("no need add detail");
        return;
    }
    GLM_LOGI("commom effect add detiale");
    const Image *before = ctx->smallInput, *after = ctx->smallWork;
    if (before == nullptr || after == nullptr || output_ == nullptr || before->data[1] == nullptr ||
        after->data[1] == nullptr || before->width < 2 || before->height < 2 || after->width < 2 ||
        after->height < 2) {
        GLM_LOGE("add detail skipped, small images are missing");
        return;
    }
    const Image &frame = *ctx->src;
    if (((frame.width | frame.height) & 1) != 0 || frame.width <= 0 || frame.height <= 0) {
        GLM_LOGE("add detail skipped, frame size %dx%d is not even", frame.width, frame.height);
        return;
    }
    // The worker takes the lower rows; the split row is even so chroma rows split with them.
    const int32_t split = pool_ != nullptr && pool_->isRunning() ? frame.height / 4 * 2 : frame.height;
    prepareBand(*ctx, bands_[0], 0, split);
    prepareBand(*ctx, bands_[1], split, frame.height);
    if (split == frame.height) {
        finishBand(*ctx, bands_[0]);
        return;
    }
    const FrameContext *shared = ctx;
    bool queued = false;
    try {
        pool_->submit([this, shared] { finishBand(*shared, bands_[1]); });
        queued = true;
    } catch (const std::bad_alloc &) {
        GLM_LOGE("add detail on one thread, the worker's queue is out of memory");
    }
    finishBand(*ctx, bands_[0]);
    if (!queued) {
        finishBand(*ctx, bands_[1]);
        return;
    }
    pool_->submitAndWait([] {}, 0);
}

void ImageBundle::prepareBand(const FrameContext &ctx, Band &band, int32_t first, int32_t end)
{
    const Image &frame = *ctx.src;
    const Image &before = *ctx.smallInput, &after = *ctx.smallWork;
    using Plane = RowUpscale::Plane;
    band.first = first;
    band.end = end;
    band.before.configure(Plane::kLuma, before.width, before.height, frame.width, frame.height);
    band.after.configure(Plane::kLuma, after.width, after.height, frame.width, frame.height);
    band.chromaBefore.configure(Plane::kChroma, before.width, before.height / 2, frame.width, frame.height / 2);
    band.chromaAfter.configure(Plane::kChroma, after.width, after.height / 2, frame.width, frame.height / 2);
    if (usableWeight(ctx.detailWeight)) {
        band.weight.configure(Plane::kLuma, ctx.detailWeight->width, ctx.detailWeight->height, frame.width,
                              frame.height);
        if (band.weightRows.size() < 2 * static_cast<size_t>(frame.width)) {
            band.weightRows.resize(2 * static_cast<size_t>(frame.width));
        }
    }
}

namespace {

// Output rows [first, end) of one plane from two upscales (and the weight's, if any), one or
// two rows per pass: two when the next row blends the same source rows in every upscale.
struct PlaneRows {
    const uint8_t *s;
    int32_t sStride;
    uint8_t *out;
    int32_t outStride;
    int32_t width;
};

void addBackRows(const PlaneRows &p, RowUpscale &u1, const Image &small1, RowUpscale &u2, const Image &small2,
                 int plane, RowUpscale *weight, const Image *weightImage, uint8_t *weightRows, int32_t first,
                 int32_t end)
{
    for (int32_t y = first; y < end;) {
        u1.select(small1.data[plane], small1.stride[plane], y);
        u2.select(small2.data[plane], small2.stride[plane], y);
        if (weight != nullptr) {
            weight->select(weightImage->data[0], weightImage->stride[0], y);
        }
        const bool two = y + 1 < end && u1.usesCurrentPair(y + 1) && u2.usesCurrentPair(y + 1) &&
                         (weight == nullptr || weight->usesCurrentPair(y + 1));
        FinishRow rows[2];
        const int count = two ? 2 : 1;
        for (int r = 0; r < count; ++r) {
            const int32_t row = y + r;
            uint8_t *weightRow = nullptr;
            if (weight != nullptr) {
                weightRow = weightRows + static_cast<size_t>(r) * p.width;
                weight->writeRow(0, p.width, weight->weightOf(row), weightRow);
            }
            rows[r] = {p.s + static_cast<size_t>(row) * p.sStride, p.out + static_cast<size_t>(row) * p.outStride,
                       weightRow, u1.weightOf(row), u2.weightOf(row)};
        }
        addBackUpscaledRows(u1, u2, rows, count, p.width);
        y += count;
    }
}

}  // namespace

// Output rows of one band: luma, then chroma.
void ImageBundle::finishBand(const FrameContext &ctx, Band &band) const
{
    const Image &frame = *ctx.src, &before = *ctx.smallInput, &after = *ctx.smallWork;
    const Image *weight = usableWeight(ctx.detailWeight) ? ctx.detailWeight : nullptr;
    Image &out = *output_;
    addBackRows({frame.data[0], frame.stride[0], out.data[0], out.stride[0], frame.width}, band.before, before,
                band.after, after, 0, weight != nullptr ? &band.weight : nullptr, weight, band.weightRows.data(),
                band.first, band.end);
    addBackRows({frame.data[1], frame.stride[1], out.data[1], out.stride[1], frame.width}, band.chromaBefore, before,
                band.chromaAfter, after, 1, nullptr, nullptr, nullptr, band.first / 2, band.end / 2);
}

size_t ImageBundle::scratchBytes() const
{
    size_t bytes = 0;
    for (const Band &band : bands_) {
        bytes += band.weightRows.capacity();
        for (const RowUpscale *u : {&band.before, &band.after, &band.weight, &band.chromaBefore, &band.chromaAfter}) {
            bytes += u->storageBytes();
        }
    }
    return bytes;
}

void ImageBundle::release(FrameContext *ctx)
{
    for (Image **image : {&ctx->smallInput, &ctx->smallWork, &ctx->smallBgr, &ctx->detailWeight}) {
        releaseImage(*image);
        *image = nullptr;
    }
}

}  // namespace zelto
