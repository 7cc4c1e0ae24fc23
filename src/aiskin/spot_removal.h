// Spot removal on one face: small dark blobs of the skin, from about 1/150 to 1/25 of the
// face's width, that lie below the skin around them, are filled from that skin (luma and
// chroma) under a soft edge. The level sets how far below a spot must lie and how fully it is
// filled. Works on the face's grid (FaceGrid) and writes the frame's face region in place.
#pragma once

#include <cstdint>
#include <vector>

#include "aiskin/cell_grid.h"
#include "aiskin/face_grid.h"
#include "zelto_glimra.h"

namespace zelto {

class SpotRemoval {
public:
    // Room for the faces of a frame this wide whose grids lie within `bounds`.
    void reserve(int32_t frameWidth, const GridBounds &bounds);
    // Removes the spots of `face` (the W x H view of the frame that `grid` was built from);
    // level 1 to 100.
    void run(Image *face, const FaceGrid &grid, float faceWidth, int32_t level);

private:
    // The planes of the grid that the cells average: luma, the two chroma bytes, and (last)
    // the weight alone.
    static constexpr int kPlanes = 4;

    void skinSums(const FaceGrid &grid);
    void cellMeans(const std::vector<uint32_t> *sums, int32_t plane, const uint8_t *fallback, uint8_t *out,
                   int32_t radius);
    bool findSpots(const FaceGrid &grid, int32_t threshold);
    void keepSmall(const FaceGrid &grid, float largest);
    void fillSums(const FaceGrid &grid);
    void spread(const FaceGrid &grid);
    template <typename Fn>
    void forEachRun(int32_t g, int32_t g1, int32_t from, int32_t to, Fn fn) const;
    void fillLuma(Image *face, int32_t step, int32_t amount);
    void fillChroma(Image *face, int32_t step, int32_t amount);
    void scaleAmount(int32_t count, int32_t amount);

    CellGrid mCells;   // coarse cells of about a third of the largest spot
    CellGrid mPixels;  // the grid's own pixels, spread to the frame
    std::vector<uint8_t> mWeight, mSpread, mScratch;  // grid planes
    std::vector<int32_t> mPatch;  // the pixels of one patch of candidates
    // Per cell: sums of value x skin weight, then the same without the spots' share.
    std::vector<uint32_t> mSkinSums[kPlanes], mFillSums[kPlanes], mBoxed, mWeightBox;
    // Per cell: the skin's luma and chroma around it and the same without the spots (what a
    // spot is filled with).
    std::vector<uint8_t> mSkinMean[3], mFill[3];
    std::vector<uint32_t> mDarkestSums;  // per cell: the block minima x skin weight
    std::vector<uint8_t> mDarkestMean;   // and their window means
    int32_t mFirstRow = 0, mLastRow = -1;     // grid rows with spots
    std::vector<int32_t> mSpanFrom, mSpanTo;  // per grid row: columns the fill reaches
    std::vector<uint8_t> mTarget, mAmount;    // one frame row, and room for three half rows
};

}  // namespace zelto
