// The AI retouch engine: the two retouch networks, every per-face buffer, and the per-face
// pipeline that cuts each face out, runs the network on it and blends the result back.
#pragma once

#include <cstdint>

#include "aiskin/face_finish.h"
#include "aiskin/hnx_adapter.h"
#include "aiskin/shared_bands.h"
#include "core/face_roi.h"
#include "core/mask_source.h"
#include "core/picture_dump.h"
#include "image/resize.h"
#include "zelto_glimra.h"

namespace zelto {

class WorkerPool;

struct FrameSetup {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int32_t format = 0;
    const char *modelDir = nullptr;
};

class AISkin {
public:
    AISkin() = default;
    AISkin(const AISkin &) = delete;
    AISkin &operator=(const AISkin &) = delete;

    // Loads both networks and allocates every buffer. 0 also when a network or the runtime
    // is missing (the engine then stays uninitialised); 5 when a buffer is missing.
    int init(const FrameSetup &frame, MaskSource *masks, PictureDump *dumper, WorkerPool *pool);
    // Frees what init made; safe to repeat.
    void release();
    bool isInited() const { return mIsInited; }

    // Retouches faces[faceCount - 1] down to faces[0] of frame in place. 6 when not
    // initialised, -1 when a network run failed, else the output fetch result of the last
    // face processed (0 when no face was large enough).
    int retouchFaces(Image *frame, const FaceRect *faces, const int32_t *orientations, int32_t faceCount,
                     int32_t softenLevel, int32_t despotLevel);

private:
    struct Face {
        int32_t index, left, top, rawW, rawH, w, h, orientation;
    };

    int createModels(const char *modelDir);
    int allocateBuffers();
    int createImages(const FrameSetup &frame);
    void warmResizeScratch();
    bool retouchFace(Image *frame, const Face &face, int32_t k, int32_t n, int32_t softenLevel,
                     int32_t *fetchResult);
    void setUpImages(Image *frame, const Face &face, int32_t n);
    void downscaleFace(const Face &face);
    const Image *turnUpright(int32_t orientation, int32_t n);
    const Image *turnBack(int32_t orientation, int32_t n);
    struct MaskWork {
        const Image *upright;
        int32_t n, softenLevel;
        uint32_t ticket;
    };
    void maskBands(const MaskWork &work, const Face &face, uint8_t *planes, int32_t *integral);
    void faceMaskOf(const Face &face, int32_t n);
    void blendBands(int32_t k, int32_t n, int32_t format, uint32_t ticket);
    void finishFace(const Image *turnedBack, int32_t k, int32_t softenLevel);
    // The crop's texture before the retouch, for the detail weight: made by the worker while
    // the network runs, or by the calling thread if the worker has not begun it.
    uint8_t *textureBefore() const;
    void textureBeforeBand(uint32_t ticket);
    void finishBands(FaceFinish &finish, const FinishSources &sources, uint32_t ticket);
    void resizeBands(SharedBands &bands, uint32_t ticket, const ResizeColumns &columns, const Image *src,
                     Image *dst);

    bool mIsInited = false;
    int32_t mDevice[2] = {};
    int32_t mNodeInfo2Value[2] = {};
    float mNodeInfo1Value[2] = {};
    ModelHandle *mModel[2] = {};
    const uint8_t *mAlphaMap[2] = {};
    uint8_t *mRgbBlock = nullptr;
    uint8_t *mRgbPtr[2] = {};
    uint8_t *mAlphaProcBuff = nullptr;
    uint8_t *mSoftenMask = nullptr;
    int32_t *mIntergral = nullptr;
    float *mStagingBuff = nullptr;
    // The calling thread's scratch when it builds half of the soften mask.
    uint8_t *mHalfMaskPlanes = nullptr;
    int32_t *mHalfMaskIntegral = nullptr;
    Image *mSmlImgYuv[3] = {};
    Image *mDetailWeightImg[2] = {};
    Image *mFaceMaskImg = nullptr;
    Image *mMidImgYuv = nullptr;
    Image mFaceRoiImg{};
    // The face's last step, one per thread: [0] the caller's, [1] the worker's.
    FaceFinish mFinish[2];
    // Work that both threads take in bands: the downscale's first and second step; the face
    // mask and the two halves of the soften mask; the halves of the blend and the conversion
    // back to YUV; the finish.
    SharedBands mDownBands[2];
    // The downscale's column tables, built when a face's width changes: the first step's per
    // face (faces keep their index from frame to frame), the second step's (512 -> crop).
    ResizeColumns mFirstColumns[kMaxFaces];
    ResizeColumns mSecondColumns;
    SharedBands mMaskBands;
    SharedBands mBlendBands;
    SharedBands mFinishBands;
    SharedBands mTextureBand;
    MaskSource *mMasks = nullptr;
    PictureDump *mDumper = nullptr;
    WorkerPool *mPool = nullptr;
};

}  // namespace zelto
