// Under-eye lightening on one face: below each eye, from the lower lid to about a third of the
// way to the nose tip, the luma is lifted and the chroma drawn toward those of the cheek below,
// by a smooth offset that fades to nothing at the region's edge. The offset follows the local
// mean, not the pixels, so the skin's texture and the lashes keep their contrast.
#pragma once

#include <cstdint>
#include <vector>

#include "aiskin/face_grid.h"
#include "aiskin/face_layout.h"
#include "zelto_glimra.h"

namespace zelto {

// Where frame pixel i of a line falls between the grid's pixels: the first of the two and the
// 8-bit weight of the second.
struct Tap {
    int32_t first = 0, weight = 0;
};

class UnderEye {
public:
    // Room for the faces of a frame of these sides whose grids lie within `bounds`.
    void reserve(int32_t frameWidth, int32_t frameHeight, const GridBounds &bounds);
    // Lightens under both eyes of `face` (the view of the frame that `grid` was built from);
    // level 1 to 100.
    void run(Image *face, const FaceGrid &grid, const FaceLayout &shape, int32_t level);

private:
    struct Box {
        int32_t x0, y0, x1, y1;  // grid pixels, inclusive-exclusive
        int32_t width() const { return x1 - x0; }
        int32_t height() const { return y1 - y0; }
    };
    struct Frame;  // the eye's region in face coordinates

    bool cheekOf(const FaceGrid &grid, const Frame &eye, const Box &box, float cheek[3]);
    void buildOffsets(const Frame &eye, const Box &box, const float cheek[3], int32_t level);
    void localMeans(const FaceGrid &grid, const Frame &eye, const Box &box, int32_t radius, float cheek);
    void smoothMeans(const Box &box, int32_t radius);
    void offsetSpans(const Box &box, int32_t firstPlane, int32_t endPlane);
    bool rowReach(Tap ty, int32_t bh, int32_t scale, int32_t origin, int32_t limit, int32_t *x0, int32_t *x1) const;
    void applyLuma(Image *face, int32_t step, const Box &box);
    void applyChroma(Image *face, int32_t step, const Box &box);

    std::vector<uint32_t> mTable[4];   // summed areas of luma, both chroma bytes, weight
    std::vector<int16_t> mOffset[3];   // per grid pixel of the box: luma, chroma bytes (1/16)
    std::vector<uint8_t> mMean[4];     // local means per grid pixel of the box, and whether any
    std::vector<uint16_t> mLine;       // one line of the second pass
    std::vector<int16_t> mRow;         // one frame row of offsets
    std::vector<int32_t> mColumns;     // one box row of offsets per plane, blended down
    std::vector<Tap> mTaps;            // the columns of a frame row
    std::vector<int32_t> mFrom, mTo;   // per box row: the columns with offsets
};

}  // namespace zelto
