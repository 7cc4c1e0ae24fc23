// The local corrections made on every face's full-resolution pixels before the retouch
// network sees it: spot removal (despot level) and under-eye lightening (under-eye level).
#pragma once

#include <cstdint>

#include "aiskin/face_grid.h"
#include "aiskin/spot_removal.h"
#include "aiskin/under_eye.h"
#include "core/face_roi.h"
#include "core/mask_source.h"
#include "zelto_glimra.h"

namespace zelto {

class FaceCorrections {
public:
    // Frames of these sides are corrected. The buffers, sized for them, are made by the first
    // frame with a level on (a host that never asks for the corrections does not hold their
    // megabytes); no later frame allocates.
    void init(int32_t frameWidth, int32_t frameHeight);
    void release();
    // Corrects the faces of `roi` in `frame` in place; levels are clamped to 0..100 and a face
    // without landmarks or face mask is left as it is. Both levels 0: nothing is read or written.
    void process(Image *frame, const FaceRoi &roi, MaskSource *masks, int32_t despotLevel, int32_t underEyeLevel);

private:
    FaceGrid mGrid;
    SpotRemoval mSpots;
    UnderEye mUnderEye;
    GridBounds mBounds;
    int32_t mFrameWidth = 0, mFrameHeight = 0;
    bool mReserved = false;
};

}  // namespace zelto
