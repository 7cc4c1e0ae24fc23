#include "aiskin/cv_soften.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "aiskin/box_means.h"
#include "aiskin/guided_kernels.h"
#include "aiskin/soften_kernels.h"
#include "aiskin/soften_mask.h"
#include "core/log.h"
#include "image/image.h"
#include "image/resize.h"

namespace zelto {

namespace {

void freeAndClear(uint8_t *&buffer)
{
    std::free(buffer);
    buffer = nullptr;
}

// Side of the detail weight: the working side rounded up to a multiple of 16.
int32_t roundedSide(int32_t side)
{
    // The product is exact, so only a true remainder rounds up: 270 gives 16.875, then 17, then
    // 272, while 256 stays 256.
    return static_cast<int32_t>(std::ceil(side * 0.0625)) * 16;
}

}  // namespace

// Both pointers are borrowed: release() neither frees nor clears them. With null masks
// guidedSoften still runs its analysis and blur, then returns 3.
void CvSoften::setRefs(MaskSource *masks, PictureDump *dumper)
{
    mMasks = masks;
    mDumper = dumper;
}

void CvSoften::release()
{
    freeAndClear(mAlphaImg);
    freeAndClear(mHighConstrast);
    mBufferBytes = 0;
    freeAndClear(mPlanes);
    std::free(mSums);
    mSums = nullptr;
    mColumnSums = nullptr;
    mScratchPixels = 0;
    mScratchSide = 0;
    mScratchColumns = 0;
}

bool CvSoften::ensureBuffers(size_t bytes)
{
    if (bytes > mBufferBytes) {
        // Buffers made for a smaller picture are made again at the new size.
        freeAndClear(mAlphaImg);
        freeAndClear(mHighConstrast);
    }
    uint8_t **buffers[] = {&mAlphaImg, &mHighConstrast};
    for (uint8_t **buffer : buffers) {
        if (*buffer == nullptr) {
            *buffer = static_cast<uint8_t *>(std::malloc(bytes));
        }
    }
    mBufferBytes = bytes;
    if (mAlphaImg == nullptr) {
        GLM_LOGE("Invalid param, checkmAlphaImg != nullptrfailed");
    } else if (mHighConstrast == nullptr) {
        GLM_LOGE("Invalid param, checkmHighConstrast != nullptrfailed");
    } else {
        return true;
    }
    return false;
}

bool CvSoften::ensureScratch(int32_t width, int32_t height, int32_t frameWidth)
{
    const size_t pixels = static_cast<size_t>(width) * height;
    const int32_t side = std::max(width, height);
    if (mPlanes != nullptr && mSums != nullptr && pixels <= mScratchPixels && side <= mScratchSide &&
        frameWidth <= mScratchColumns) {
        return true;
    }
    freeAndClear(mPlanes);
    std::free(mSums);
    mPlanes = static_cast<uint8_t *>(std::malloc(4 * pixels));
    // The box means' scratch, then the footprint mean's column sums of a frame row.
    const size_t boxCount = static_cast<size_t>(boxScratchCount(side, side));
    mSums = static_cast<int32_t *>(
        std::malloc(boxCount * sizeof(int32_t) + static_cast<size_t>(frameWidth) * sizeof(uint16_t)));
    mColumnSums = mSums != nullptr ? reinterpret_cast<uint16_t *>(mSums + boxCount) : nullptr;
    mScratchPixels = pixels;
    mScratchSide = side;
    mScratchColumns = frameWidth;
    if (mPlanes == nullptr) {
        GLM_LOGE("Invalid param, checkalphaBuf != nullptrfailed");
        return false;
    }
    if (mSums == nullptr) {
        GLM_LOGE("Invalid param, checksumsBuf != nullptrfailed");
        return false;
    }
    return true;
}

bool CvSoften::computeSoftenAlpha(const uint8_t *luma, uint8_t *alphaOut, uint8_t *highContrastOut, int32_t width,
                                  int32_t height, int32_t level)
{
    // The column sums keep the room a run of the filter made for its frame.
    if (!ensureScratch(width, height, mScratchColumns)) {
        return false;
    }
    const int32_t pixels = width * height;
    uint8_t *m4 = mPlanes, *m1 = mPlanes + pixels, *d = mPlanes + 2 * pixels, *a0 = mPlanes + 3 * pixels;
    uint8_t curve[256];
    buildContrastCurve(curve);
    boxMeansOf(luma, width, height, 1, m1, 4, m4, mSums);
    edgeLookup(m4, m1, curve, d, pixels);
    boxMeanOf(d, width, height, 2, highContrastOut, mSums);
    // No least strength: at edges (the hairline, the jaw, the eyes) the detail stays whole.
    softenStrength(highContrastOut, d, levelScale(level), 0, a0, pixels);
    boxMeanOf(a0, width, height, 4, alphaOut, mSums);
    return true;
}

int CvSoften::guidedSoften(FrameContext *ctx, int32_t level)
{
    Image *input = ctx->smallInput;
    Image *work = ctx->smallWork;
    if (input == nullptr || work == nullptr) {
        GLM_LOGE("Invalid param, checksmallInput != nullptr && smallWork != nullptrfailed");
        return 5;
    }
    const int32_t width = input->width, height = input->height, stride = input->stride[0];
    if (!ensureBuffers(static_cast<size_t>(stride) * height)) {
        return 5;
    }
    GLM_LOGI("cvsoften in small size, width = %d, height = %d, stride = %d", width, height, stride);
    if (!ensureScratch(width, height, ctx->src->width)) {
        return 5;
    }
    // The small luma, input and result alike, is the footprint mean: the detail that the
    // add-back takes out is then the frame minus its own local mean, with no noise or
    // brightness of the two columns and rows that the resize reads. Only the chroma is resized.
    resizeChroma420(ctx->src, input);
    areaMean(ctx->src->data[0], ctx->src->stride[0], ctx->src->width, ctx->src->height, input->data[0], width, height,
             mColumnSums);
    const uint8_t *luma = input->data[0];
    // Without the analysis the strength would be that of an earlier frame, or undefined.
    if (!computeSoftenAlpha(luma, mAlphaImg, mHighConstrast, width, height, level)) {
        return 5;
    }
    const Image *skin = mMasks != nullptr ? mMasks->getSkinMask() : nullptr;
    if (skin == nullptr || skin->data[0] == nullptr) {
        GLM_LOGE("Invalid param, checkskinMask != nullptrfailed");
        return 3;
    }
    // The mask is read as packed rows of the working size; another size would be read past.
    if (skin->width != width || skin->height != height || skin->stride[0] != width) {
        GLM_LOGE("Invalid param, checkskinMask size == smallInput sizefailed");
        return 3;
    }
    if (ctx->detailWeight == nullptr) {
        const int32_t side = roundedSide(width);
        ctx->detailWeight = createImage(side, roundedSide(height), side, kZEImageFormat_GRAY);
        if (ctx->detailWeight == nullptr) {
            return 5;
        }
    }
    guidedDetailWeight(skin->data[0], mAlphaImg, ctx->detailWeight->data[0], width * height);
    std::memcpy(work->data[0], luma, static_cast<size_t>(width) * height);
    std::memcpy(work->data[1], input->data[1], static_cast<size_t>(width) * height / 2);
    ctx->processed = true;
    return 0;
}

}  // namespace zelto
