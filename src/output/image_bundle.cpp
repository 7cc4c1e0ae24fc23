#include "output/image_bundle.h"

#include "core/log.h"
#include "image/image.h"
#include "image/resize.h"
#include "output/add_back.h"

namespace zelto {
namespace {

int32_t roundUp16(int32_t v) { return (v + 15) / 16 * 16; }

// A full-size picture of the frame's format and sides inside the add-back buffer. Its chroma
// follows the luma and is addressed with the luma stride, as the resize does.
Image regionView(const Image &frame, uint8_t *base, int32_t format)
{
    const size_t lumaBytes = static_cast<size_t>(frame.stride[0]) * frame.height;
    Image view{};
    view.format = format;
    view.width = frame.width;
    view.height = frame.height;
    view.data[0] = base;
    view.stride[0] = frame.stride[0];
    if (isYuv420(format)) {
        view.data[1] = base + lumaBytes;
        view.stride[1] = frame.stride[0];
    }
    return view;
}

// Adds back one plane row by row, width bytes per row: s and the output are addressed with
// their own strides, the two upscaled pictures and the weight with the luma stride.
void addBackPlane(const uint8_t *s, int32_t sStride, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight,
                  int32_t uStride, uint8_t *out, int32_t outStride, int32_t width, int32_t rows)
{
    for (int32_t y = 0; y < rows; ++y) {
        const size_t u = static_cast<size_t>(y) * uStride;
        addBackRow(s + static_cast<size_t>(y) * sStride, u1 + u, u2 + u, weight != nullptr ? weight + u : nullptr,
                   out + static_cast<size_t>(y) * outStride, width);
    }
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
    if (ctx->smallInput == nullptr || ctx->smallWork == nullptr || output_ == nullptr) {
        GLM_LOGE("add detail skipped, small images are missing");
        return;
    }
    const Image &frame = *ctx->src;
    const size_t n = static_cast<size_t>(frame.stride[0]) * frame.height;
    if (addBuffer_.size() < 4 * n) {
        addBuffer_.assign(4 * n, 0);
    }
    Image before = regionView(frame, addBuffer_.data(), frame.format);
    Image after = regionView(frame, addBuffer_.data() + 3 * n / 2, frame.format);
    resizeYuv420(ctx->smallInput, &before);
    resizeYuv420(ctx->smallWork, &after);
    const uint8_t *weight = nullptr;
    if (ctx->detailWeight != nullptr) {
        Image weightView = regionView(frame, addBuffer_.data() + 2 * (3 * n / 2), kZEImageFormat_GRAY);
        resizeGrey(ctx->detailWeight, &weightView, 0, frame.height);
        weight = weightView.data[0];
    }
    Image &out = *output_;
    addBackPlane(frame.data[0], frame.stride[0], before.data[0], after.data[0], weight, frame.stride[0],
                 out.data[0], out.stride[0], frame.width, frame.height);
    addBackPlane(frame.data[1], frame.stride[1], before.data[1], after.data[1], nullptr, frame.stride[0],
                 out.data[1], out.stride[1], frame.width, frame.height / 2);
}

void ImageBundle::release(FrameContext *ctx)
{
    for (Image **image : {&ctx->smallInput, &ctx->smallWork, &ctx->smallBgr, &ctx->detailWeight}) {
        releaseImage(*image);
        *image = nullptr;
    }
}

}  // namespace zelto
