// One face region at a reduced scale for the local corrections: the luma and the two chroma
// bytes as block means of step x step frame pixels, the luma's block minima, and a skin weight from the face mask with
// the eyes, brows, lips and nostrils cut out. Its planes are sized once for the largest grid
// of the frame (gridBoundsFor).
#pragma once

#include <cstdint>
#include <vector>

#include "aiskin/cell_grid.h"
#include "aiskin/face_layout.h"
#include "core/mask_source.h"
#include "zelto_glimra.h"

namespace zelto {

// The grid step for a face of this width: 2, 4 or 8, so that a face spans about 300 to 600
// grid pixels at most.
int32_t gridStepFor(float faceWidth);

// Grids of a frame of these sides: half the frame's sides, and no more pixels than the grid
// of a face 1,600 pixels wide at step 4 or of a whole 4000 x 3000 frame at step 8 takes, so
// that the corrections' buffers do not grow with the frame.
constexpr size_t kMaxGridArea = 512 * 512;
GridBounds gridBoundsFor(int32_t frameWidth, int32_t frameHeight);

// The step for a face of this width over a w x h region: gridStepFor's, coarser while its
// grid would exceed bounds.area; 0 when not even step 8 fits (a region far larger than the
// face, or a face past 4,000 pixels).
int32_t fittingStep(float faceWidth, int32_t w, int32_t h, const GridBounds &bounds);

class FaceGrid {
public:
    // Room for grids within `bounds` of a frame of these sides.
    void reserve(int32_t frameWidth, int32_t frameHeight, const GridBounds &bounds);
    // Fills the grid from `face` (a W x H view of the frame at (left, top), both even) and the
    // mask source's face mask. False when the mask cannot be had or the grid would not fit.
    bool build(const Image &face, int32_t step, MaskSource *masks, int32_t faceIndex, int32_t left, int32_t top,
               const FaceLayout &shape);

    int32_t step() const { return mStep; }
    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }
    const uint8_t *luma() const { return mLuma.data(); }
    // The darkest frame pixel of each block: where spots are looked for.
    const uint8_t *darkest() const { return mDarkest.data(); }
    const uint8_t *chroma(int32_t byte) const { return byte == 0 ? mChroma0.data() : mChroma1.data(); }
    const uint8_t *skin() const { return mSkin.data(); }

private:
    void buildLuma(const Image &face);
    void buildChroma(const Image &face);
    bool skinColour(int32_t mean[3]) const;
    void addForehead(const FaceLayout &shape);
    void cutFeatures(const FaceLayout &shape);

    int32_t mStep = 2, mWidth = 0, mHeight = 0;
    std::vector<uint8_t> mLuma, mDarkest, mChroma0, mChroma1, mSkin, mHalf;
};

}  // namespace zelto
