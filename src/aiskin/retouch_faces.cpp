// The per-face pipeline, shared by the calling thread and the pool's worker. Each step that
// both take part in is cut into bands that either may claim: the downscale of the face to the
// network size; the face mask and the two halves of the soften mask, beside the calling
// thread's conversion of the crop and network run; the blend of the network output and its
// conversion back to YUV; and the finish, where each band's rows of the retouched crop, the
// low-pass face and the detail weight are upscaled and the detail added straight into the
// frame. The face's pixels in the frame stay unretouched until the finish writes their row,
// so no copy of the frame is taken. The calling thread waits once per face for the worker's
// tasks to end.
#include <cstddef>
#include <cstring>

#include "aiskin/ai_skin.h"
#include "aiskin/detail_restore.h"
#include "aiskin/soften_kernels.h"
#include "aiskin/soften_mask.h"
#include "core/face_roi.h"
#include "core/log.h"
#include "image/color_convert.h"
#include "image/resize.h"
#include "pool/worker_pool.h"

namespace zelto {

namespace {

constexpr int32_t kMinFaceSide = 64;
constexpr int32_t kOneStepLimit = 519;  // larger faces go through 512 x 512 first
constexpr int32_t kFinishBandRows = 32;  // even
// Bands of the downscale's steps.
constexpr int32_t kDownscaleBands = 4;
constexpr int32_t kSecondStepBands = 2;

// Destination row where band b of `bands` over `rows` rows begins; even.
int32_t bandEdge(int32_t b, int32_t bands, int32_t rows)
{
    return 2 * (b * (rows / 2) / bands);
}

void setSquare(Image *image, int32_t n)
{
    image->width = image->height = n;
    image->stride[0] = image->stride[1] = n;
    image->data[1] = image->data[0] + static_cast<ptrdiff_t>(n) * n;
}

// Rows in reverse order, luma and chroma; the pixels within a row keep their order.
void flipRows(const Image *src, Image *dst, int32_t n)
{
    for (int32_t y = 0; y < n; ++y) {
        std::memcpy(dst->data[0] + static_cast<ptrdiff_t>(n - 1 - y) * n, src->data[0] + static_cast<ptrdiff_t>(y) * n,
                    n);
    }
    for (int32_t r = 0; r < n / 2; ++r) {
        std::memcpy(dst->data[1] + static_cast<ptrdiff_t>(n / 2 - 1 - r) * n,
                    src->data[1] + static_cast<ptrdiff_t>(r) * n, n);
    }
}

// A W x H view of a 4:2:0 frame at (left, top), which are even.
Image regionOf(const Image *frame, int32_t left, int32_t top, int32_t w, int32_t h)
{
    Image view{};
    view.format = frame->format;
    view.width = w;
    view.height = h;
    view.stride[0] = frame->stride[0];
    view.stride[1] = frame->stride[1];
    view.data[0] = frame->data[0] + static_cast<ptrdiff_t>(top) * frame->stride[0] + left;
    view.data[1] = frame->data[1] + static_cast<ptrdiff_t>(top / 2) * frame->stride[1] + left;
    return view;
}

void toBgr(const Image *yuv, int32_t format, uint8_t *bgr, int32_t n)
{
    if (format == kZEImageFormat_NV21) {
        nv21ToBgr(yuv->data[0], yuv->data[1], yuv->stride[0], yuv->stride[1], bgr, 3 * n, n, n);
    } else {
        nv12ToBgr(yuv->data[0], yuv->data[1], yuv->stride[0], yuv->stride[1], bgr, 3 * n, n, n);
    }
}

// True when the crop lies inside the frame, so no view reaches past its planes.
bool insideFrame(const Image *frame, int32_t left, int32_t top, int32_t w, int32_t h)
{
    return left >= 0 && top >= 0 && left + w <= frame->width && top + h <= frame->height;
}

}  // namespace

void AISkin::setUpImages(Image *frame, const Face &face, int32_t n)
{
    mFaceRoiImg = regionOf(frame, face.left, face.top, face.w, face.h);
    for (Image *image : mSmlImgYuv) {
        setSquare(image, n);
    }
}

void AISkin::resizeBands(SharedBands &bands, uint32_t ticket, const ResizeColumns &columns, const Image *src,
                         Image *dst)
{
    for (int32_t b = bands.claim(ticket); b >= 0; b = bands.claim(ticket)) {
        resizeYuv420RowsWith(columns, src, dst, bandEdge(b, bands.count(), dst->height),
                         bandEdge(b + 1, bands.count(), dst->height));
        bands.finished();
    }
}

// Both threads take bands of each step; the second step begins when the first is complete.
void AISkin::downscaleFace(const Face &face)
{
    const bool twoSteps = face.rawW > kOneStepLimit || face.rawH > kOneStepLimit;
    Image *first = twoSteps ? mMidImgYuv : mSmlImgYuv[0];
    // The tables are ready before the worker sees the task.
    const ResizeColumns &firstColumns = mFirstColumns[face.index];
    mFirstColumns[face.index].prepare(mFaceRoiImg.width, first->width);
    if (twoSteps) {
        mSecondColumns.prepare(mMidImgYuv->width, mSmlImgYuv[0]->width);
    }
    const uint32_t ticket = mDownBands[0].begin(kDownscaleBands);
    const uint32_t second = mDownBands[1].nextTicket();
    mPool->submit([this, &firstColumns, first, ticket, second, twoSteps] {
        resizeBands(mDownBands[0], ticket, firstColumns, &mFaceRoiImg, first);
        if (twoSteps) {
            mDownBands[1].waitBegun(second);
            resizeBands(mDownBands[1], second, mSecondColumns, mMidImgYuv, mSmlImgYuv[0]);
        }
    });
    resizeBands(mDownBands[0], ticket, firstColumns, &mFaceRoiImg, first);
    mDownBands[0].waitAll();
    if (twoSteps) {
        mDownBands[1].begin(kSecondStepBands);
        resizeBands(mDownBands[1], second, mSecondColumns, mMidImgYuv, mSmlImgYuv[0]);
        mDownBands[1].waitAll();
    }
}

const Image *AISkin::turnUpright(int32_t orientation, int32_t n)
{
    switch (orientation) {
    case 1: rotateYuv420(mSmlImgYuv[1], mSmlImgYuv[0], -90); return mSmlImgYuv[1];
    case 2: rotateYuv420(mSmlImgYuv[1], mSmlImgYuv[0], 90); return mSmlImgYuv[1];
    case 3: flipRows(mSmlImgYuv[0], mSmlImgYuv[1], n); return mSmlImgYuv[1];
    default: return mSmlImgYuv[0];
    }
}

const Image *AISkin::turnBack(int32_t orientation, int32_t n)
{
    switch (orientation) {
    case 1: rotateYuv420(mSmlImgYuv[2], mSmlImgYuv[1], 90); return mSmlImgYuv[2];
    case 2: rotateYuv420(mSmlImgYuv[2], mSmlImgYuv[1], -90); return mSmlImgYuv[2];
    case 3: flipRows(mSmlImgYuv[1], mSmlImgYuv[2], n); return mSmlImgYuv[2];
    default: return mSmlImgYuv[1];
    }
}

void AISkin::faceMaskOf(const Face &face, int32_t n)
{
    mFaceMaskImg->width = mFaceMaskImg->height = n;
    mFaceMaskImg->stride[0] = mFaceMaskImg->stride[1] = n;
    mFaceMaskImg->format = kZEImageFormat_GRAY;
    if (mMasks == nullptr ||
        !mMasks->getFaceMask(face.orientation, face.left, face.top, face.w, face.h, mFaceMaskImg, face.index)) {
        GLM_LOGE("get facial mask failed");
        // Without this face's mask the network output is kept out rather than blended under
        // the mask of another face or frame.
        std::memset(mFaceMaskImg->data[0], 0, static_cast<size_t>(n) * n);
    }
}

// Band 0 is the face mask, bands 1 and 2 the upper and lower half of the soften mask, each
// built with the scratch of the thread that takes it.
void AISkin::maskBands(const MaskWork &work, const Face &face, uint8_t *planes, int32_t *integral)
{
    const int32_t half = work.n / 2;
    for (int32_t b = mMaskBands.claim(work.ticket); b >= 0; b = mMaskBands.claim(work.ticket)) {
        if (b == 0) {
            faceMaskOf(face, work.n);
        } else {
            buildSoftenMaskRows(work.upright->data[0], work.n, work.softenLevel, (b - 1) * half, b * half, planes,
                                integral, mSoftenMask);
        }
        mMaskBands.finished();
    }
}

// The network output blended into the input and converted back to YUV, half the rows per band.
void AISkin::blendBands(int32_t k, int32_t n, int32_t format, uint32_t ticket)
{
    const int32_t half = n / 2;
    Image *yuv = mSmlImgYuv[1];
    for (int32_t b = mBlendBands.claim(ticket); b >= 0; b = mBlendBands.claim(ticket)) {
        const ptrdiff_t first = static_cast<ptrdiff_t>(b) * half * n;
        uint8_t *bgr = mRgbPtr[0] + 3 * first;
        blendNetOutput(mAlphaMap[k] + first, mSoftenMask + first, mFaceMaskImg->data[0] + first,
                       mRgbPtr[1] + 3 * first, bgr, half * n);
        uint8_t *luma = yuv->data[0] + first, *chroma = yuv->data[1] + first / 2;
        if (format == kZEImageFormat_NV21) {
            bgrToNv21(bgr, 3 * n, luma, chroma, n, n, n, half);
        } else {
            bgrToNv12(bgr, 3 * n, luma, chroma, n, n, n, half);
        }
        mBlendBands.finished();
    }
}

// The rows are set up on the first band this thread takes: a thread that comes too late to
// take one builds no tables.
void AISkin::finishBands(FaceFinish &finish, const FinishSources &sources, uint32_t ticket)
{
    const int32_t rows = mFaceRoiImg.height;
    bool configured = false;
    for (int32_t b = mFinishBands.claim(ticket); b >= 0; b = mFinishBands.claim(ticket)) {
        if (!configured) {
            finish.configure(sources, &mFaceRoiImg);
            configured = true;
        }
        const int32_t first = b * kFinishBandRows;
        finish.run(first, first + kFinishBandRows < rows ? first + kFinishBandRows : rows);
        mFinishBands.finished();
    }
}

// The detail weight at crop size, then the face's rows on both threads; returns when every
// band is done.
void AISkin::finishFace(const Image *turnedBack, int32_t k, int32_t softenLevel)
{
    detailWeightWith(mSmlImgYuv[0], turnedBack, textureBefore(), softenLevel, mFaceRoiImg.width,
                     mDetailWeightImg[k]->data[0], mAlphaProcBuff, mIntergral);
    const FinishSources sources{mSmlImgYuv[0], turnedBack, mDetailWeightImg[k]};
    const uint32_t ticket = mFinishBands.begin((mFaceRoiImg.height + kFinishBandRows - 1) / kFinishBandRows);
    mPool->submit([this, sources, ticket] { finishBands(mFinish[1], sources, ticket); });
    finishBands(mFinish[0], sources, ticket);
    // Every task of the face has run when this returns.
    mPool->submitAndWait([] {}, 0);
}

bool AISkin::retouchFace(Image *frame, const Face &face, int32_t k, int32_t n, int32_t softenLevel,
                         int32_t *fetchResult)
{
    GLM_LOGI("face(%d) = [r=%d,l=%d,t=%d,b=%d]", face.index, face.left + face.w - 1, face.left, face.top,
             face.top + face.h - 1);
    setUpImages(frame, face, n);
    downscaleFace(face);
    GLM_LOGI("face size after crop (%d, %d)", face.w, face.h);
    const Image *upright = turnUpright(face.orientation, n);
    // The soften mask's rows go where the whole mask would (the scratch's seventh plane);
    // the worker's halves use the planes before it.
    mSoftenMask = mAlphaProcBuff + 6 * planeBytes(256);
    const MaskWork work{upright, n, softenLevel, mMaskBands.begin(3)};
    mPool->submit([this, work, face] { maskBands(work, face, mAlphaProcBuff, mIntergral); });
    const uint32_t textureTicket = mTextureBand.begin(1);
    mPool->submit([this, textureTicket] { textureBeforeBand(textureTicket); });

    toBgr(upright, frame->format, mRgbPtr[0], n);
    if (forwardModel(mModel[k], mRgbPtr[0], mStagingBuff, n, n, 3, mDevice[k]) != 0) {
        mPool->submitAndWait([] {}, 0);
        AISKIN_LOGE("[ERROR] hnx forward proc error!\n");
        return false;
    }
    *fetchResult = mDevice[k] == kFloatDevice ? fetchFloatOutput(mModel[k], mRgbPtr[1])
                                              : fetchQuantizedOutput(mModel[k], mRgbPtr[1]);
    maskBands(work, face, mHalfMaskPlanes, mHalfMaskIntegral);
    mMaskBands.waitAll();

    GLM_LOGI("aiskin sync face mask");
    const uint32_t blendTicket = mBlendBands.begin(2);
    const int32_t format = frame->format;
    mPool->submit([this, k, n, format, blendTicket] { blendBands(k, n, format, blendTicket); });
    blendBands(k, n, format, blendTicket);
    mBlendBands.waitAll();
    textureBeforeBand(textureTicket);
    mTextureBand.waitAll();
    finishFace(turnBack(face.orientation, n), k, softenLevel);
    return true;
}

int AISkin::retouchFaces(Image *frame, const FaceRect *faces, const int32_t *orientations, int32_t faceCount,
                         int32_t softenLevel, int32_t despotLevel)
{
    if (!mIsInited) {
        GLM_LOGE("Invalid param, checkmIsInited != falsefailed");
        return 6;
    }
    const int32_t k = faceCount >= 2 ? 1 : 0;
    const int32_t n = k == 1 ? 192 : 256;
    GLM_LOGI("image width = %d, height = %d, stride = %d, format = %x", frame->width, frame->height,
             frame->stride[0], static_cast<unsigned>(frame->format));
    GLM_LOGI("softenLevel = %d, despotLevel = %d", softenLevel, despotLevel);
    int32_t result = 0;
    for (int32_t i = (faceCount < kMaxFaces ? faceCount : kMaxFaces) - 1; i >= 0; --i) {
        const FaceRect &r = faces[i];
        Face face{i, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, orientations[i]};
        if (face.rawW < kMinFaceSide || face.rawH < kMinFaceSide) {
            continue;
        }
        face.w = face.rawW / 8 * 8;
        face.h = face.rawH / 8 * 8;
        if (!insideFrame(frame, face.left, face.top, face.w, face.h)) {
            continue;
        }
        if (!retouchFace(frame, face, k, n, softenLevel, &result)) {
            mPool->rest();
            return -1;
        }
    }
    // The rest of the frame gives the worker nothing to do.
    mPool->rest();
    return result;
}

}  // namespace zelto
