// The engine's lifecycle: models from the configuration, buffers allocated once.
#include "aiskin/ai_skin.h"

#include <cstdlib>
#include <cstring>

#include "aiskin/model_config.h"
#include "aiskin/soften_mask.h"
#include "aiskin/weight_maps.h"
#include "core/log.h"
#include "image/image.h"
#include "image/resize.h"
#include "pool/worker_pool.h"

namespace zelto {

namespace {

constexpr int32_t kFrequencyHint = 50;
const char *const kMinimumRuntimeVersion = "1.0.10";
const char *const kSessionName = "zelto_aiskin_sess256";
constexpr size_t kRgbBytes = 256 * 256 * 3;
constexpr size_t kIntegralBytes = 257 * 257 * 8;
constexpr size_t kAlphaProcBytes = 7 * 256 * 256;
constexpr size_t kStagingBytes = 256 * 256 * 3 * sizeof(float);
// The calling thread's scratch for half of a soften mask: half the rows of a 256 crop and
// the rows they depend on.
constexpr size_t kHalfMaskRows = 128 + kSoftenMaskReach;
constexpr size_t kHalfMaskPlaneBytes = kSoftenPlanes * 256 * kHalfMaskRows;
constexpr size_t kHalfMaskIntegralBytes = 257 * (kHalfMaskRows + 1) * sizeof(int32_t);

// Frees an owned image and clears it; logs "image is nullptr" when there is none.
void dropImage(Image *&image)
{
    releaseImage(image);
    image = nullptr;
}

Image *createGrey(int32_t width, int32_t height, int32_t stride)
{
    return createImage(width, height, stride, kZEImageFormat_GRAY);
}

}  // namespace

int AISkin::createModels(const char *modelDir)
{
    AISkinModelConfig config;
    parseAISkinModelJsonConfig(modelDir, &config);
    if (!checkRuntimeVersion()) {
        const char *version = hnxGetVersion();
        AISKIN_LOGE("AISkin Required minimum HNX version is %s, and currently sysetm's HNX version is %s, "
                    "Please update hnx library to new version!\n",
                    kMinimumRuntimeVersion, version != nullptr ? version : "");
        return -1;
    }
    for (int m = 0; m < 2; ++m) {
        const ModelEntry &e = config.entries[m];
        mDevice[m] = e.device;
        mNodeInfo2Value[m] = e.nodeInfo2Value;
        mNodeInfo1Value[m] = e.nodeInfo1Value;
        AISKIN_LOGE("modelName %s, inputNodeName %s, outputNodeName %s, device %d, powerlevel %d \n",
                    e.modelPath.c_str(), e.inputNodeName.c_str(), e.outputNodeName.c_str(), e.device,
                    kFrequencyHint);
        mModel[m] = createModel(e.outputNodeName.c_str(), e.modelPath.c_str(), e.inputNodeName.c_str(), e.device,
                                kFrequencyHint, kSessionName);
        if (mModel[m] == nullptr) {
            AISKIN_LOGE("AISkin Init OutOfMemory or \t\t\tSome NPU-related errors for model[%d] or Model file "
                        "not found [%s]!\n",
                        m, e.modelPath.c_str());
            return -1;
        }
        AISKIN_LOGI("Create Model256Handle OK\n");
    }
    return 0;
}

int AISkin::allocateBuffers()
{
    mIntergral = static_cast<int32_t *>(std::malloc(kIntegralBytes));
    // Zeroed: a failed output fetch leaves the network output as it was, never undefined.
    mRgbBlock = static_cast<uint8_t *>(std::calloc(2, kRgbBytes));
    mRgbPtr[0] = mRgbBlock;
    mRgbPtr[1] = mRgbBlock != nullptr ? mRgbBlock + kRgbBytes : nullptr;
    mAlphaProcBuff = static_cast<uint8_t *>(std::malloc(kAlphaProcBytes));
    mStagingBuff = static_cast<float *>(std::malloc(kStagingBytes));
    mHalfMaskPlanes = static_cast<uint8_t *>(std::malloc(kHalfMaskPlaneBytes));
    mHalfMaskIntegral = static_cast<int32_t *>(std::malloc(kHalfMaskIntegralBytes));
    if (mRgbPtr[0] == nullptr) {
        GLM_LOGE("Invalid param, checkmRgbPtr[0] != nullptrfailed");
        return 5;
    }
    if (mAlphaProcBuff == nullptr) {
        GLM_LOGE("Invalid param, checkmAlphaProcBuff != nullptrfailed");
        return 5;
    }
    if (mIntergral == nullptr) {
        GLM_LOGE("Invalid param, checkmIntergral != nullptrfailed");
        return 5;
    }
    // Without the staging area a float-device network would run on a missing buffer.
    if (mStagingBuff == nullptr) {
        GLM_LOGE("Invalid param, checkmStagingBuff != nullptrfailed");
        return 5;
    }
    if (mHalfMaskPlanes == nullptr || mHalfMaskIntegral == nullptr) {
        GLM_LOGE("Invalid param, checkmHalfMaskPlanes != nullptrfailed");
        return 5;
    }
    return 0;
}

int AISkin::createImages(const FrameSetup &frame)
{
    for (int i = 0; i < 3; ++i) {
        mSmlImgYuv[i] = createImage(256, 256, 256, kZEImageFormat_NV12);
        if (mSmlImgYuv[i] == nullptr) {
            GLM_LOGE("Invalid param, checkmSmlImgYuv[i] != nullptrfailed");
            return 5;
        }
    }
    GLM_LOGI("create image width = %d, height = %ds, stride = %d, format = %d", frame.width, frame.height,
             frame.stride, frame.format);
    mDetailWeightImg[0] = createGrey(256, 256, 256);
    mDetailWeightImg[1] = createGrey(192, 192, 192);
    mFaceMaskImg = createGrey(256, 256, 256);
    mMidImgYuv = createImage(512, 512, 512, kZEImageFormat_NV12);
    // A face lies inside the frame: its finish never needs rows wider than the frame's.
    for (FaceFinish &finish : mFinish) {
        finish.reserve(frame.width, frame.height);
    }
    // createImage has logged what failed; a frame must never work on a missing buffer.
    const Image *made[] = {mDetailWeightImg[0], mDetailWeightImg[1], mFaceMaskImg, mMidImgYuv};
    for (const Image *image : made) {
        if (image == nullptr) {
            return 5;
        }
    }
    return 0;
}

// Either thread may take any band of a downscale, the widest of which makes 512 columns: each
// thread's resize scratch grows to that now rather than on whichever later frame first hands
// it the widest band.
void AISkin::warmResizeScratch()
{
    std::memset(mSmlImgYuv[0]->data[0], 0, 256 * 256 * 3 / 2);
    // The scratch grows with the destination's width alone, so two rows of the widest
    // resize reserve what the whole one would.
    for (ResizeColumns &columns : mFirstColumns) {
        columns.reserve(mMidImgYuv->width);
    }
    mSecondColumns.reserve(mSmlImgYuv[0]->width);
    Image source = *mSmlImgYuv[0], widestRows = *mMidImgYuv;
    source.height = widestRows.height = 2;
    auto widest = [&source, &widestRows] { resizeYuv420(&source, &widestRows); };
    widest();
    if (mPool->isRunning()) {
        mPool->submitAndWait(widest, 0);
    }
}

int AISkin::init(const FrameSetup &frame, MaskSource *masks, PictureDump *dumper, WorkerPool *pool)
{
    mIsInited = false;
    // Every face runs part of its work on the pool's worker.
    if (pool == nullptr) {
        GLM_LOGE("Invalid param, checkpool != nullptrfailed");
        return 3;
    }
    if (createModels(frame.modelDir) != 0) {
        return 0;
    }
    if (const int result = allocateBuffers(); result != 0) {
        return result;
    }
    mDumper = dumper;
    mMasks = masks;
    mPool = pool;
    if (const int result = createImages(frame); result != 0) {
        return result;
    }
    mAlphaMap[0] = kWeightMap256;
    mAlphaMap[1] = kWeightMap192;
    warmResizeScratch();
    mIsInited = true;
    GLM_LOGE("aiskin soften init success");
    return 0;
}

void AISkin::release()
{
    for (ModelHandle *&model : mModel) {
        if (model != nullptr) {
            releaseModel(&model);
        }
    }
    for (Image *&image : mSmlImgYuv) {
        dropImage(image);
    }
    std::free(mIntergral);
    std::free(mAlphaProcBuff);
    std::free(mRgbBlock);
    std::free(mStagingBuff);
    std::free(mHalfMaskPlanes);
    std::free(mHalfMaskIntegral);
    mHalfMaskPlanes = nullptr;
    mHalfMaskIntegral = nullptr;
    mIntergral = nullptr;
    mAlphaProcBuff = nullptr;
    mRgbBlock = mRgbPtr[0] = mRgbPtr[1] = nullptr;
    mStagingBuff = nullptr;
    for (Image **image : {&mDetailWeightImg[0], &mDetailWeightImg[1], &mFaceMaskImg, &mMidImgYuv}) {
        dropImage(*image);
    }
    for (FaceFinish &finish : mFinish) {
        finish = FaceFinish();
    }
    mSoftenMask = nullptr;
    mIsInited = false;
    mDumper = nullptr;
    mMasks = nullptr;
}

}  // namespace zelto
