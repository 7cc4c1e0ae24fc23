#include "output/image_bundle.h"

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
    pool_->submit([this, shared] { finishBand(*shared, bands_[1]); });
    finishBand(*ctx, bands_[0]);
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
        if (band.weightRow.size() < static_cast<size_t>(frame.width)) {
            band.weightRow.resize(frame.width);
        }
    }
}

// Output rows of one band: luma, then chroma. The small images' chroma rows are addressed
// with their luma stride, as the whole-picture resize does.
void ImageBundle::finishBand(const FrameContext &ctx, Band &band) const
{
    const Image &frame = *ctx.src, &before = *ctx.smallInput, &after = *ctx.smallWork;
    const Image *weight = usableWeight(ctx.detailWeight) ? ctx.detailWeight : nullptr;
    Image &out = *output_;
    for (int32_t y = band.first; y < band.end; ++y) {
        band.before.select(before.data[0], before.stride[0], y);
        band.after.select(after.data[0], after.stride[0], y);
        const uint8_t *weightRow = nullptr;
        if (weight != nullptr) {
            band.weight.select(weight->data[0], weight->stride[0], y);
            band.weight.writeRow(0, frame.width, band.weightRow.data());
            weightRow = band.weightRow.data();
        }
        addBackUpscaledRow(frame.data[0] + static_cast<size_t>(y) * frame.stride[0], band.before, band.after,
                           weightRow, out.data[0] + static_cast<size_t>(y) * out.stride[0], frame.width);
    }
    for (int32_t y = band.first / 2; y < band.end / 2; ++y) {
        band.chromaBefore.select(before.data[1], before.stride[0], y);
        band.chromaAfter.select(after.data[1], after.stride[0], y);
        addBackUpscaledRow(frame.data[1] + static_cast<size_t>(y) * frame.stride[1], band.chromaBefore,
                           band.chromaAfter, nullptr, out.data[1] + static_cast<size_t>(y) * out.stride[1],
                           frame.width);
    }
}

size_t ImageBundle::scratchBytes() const
{
    size_t bytes = 0;
    for (const Band &band : bands_) {
        bytes += band.weightRow.capacity();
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
