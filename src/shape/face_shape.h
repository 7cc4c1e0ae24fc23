// Face shape: slimmer cheeks and jaw, larger eyes, narrower nose wings, a shorter or longer
// chin. Each face of the frame is warped by a smooth backward displacement field built from its
// 103 landmarks (shape_field.h), held on nodes every 8 pixels and sampled bilinearly from a copy
// of the face's region. Runs last, on the output frame: luma at full size, the interleaved
// chroma at half size with the field halved. Faces are warped one after another, so faces
// whose regions overlap compose their warps and cannot fold.
#pragma once

#include <cstdint>
#include <memory>

#include "pool/worker_pool.h"
#include "shape/shape_field.h"
#include "zelto_glimra.h"

namespace zelto {

class FaceShape {
public:
    FaceShape() = default;
    FaceShape(const FaceShape &) = delete;
    FaceShape &operator=(const FaceShape &) = delete;

    // Takes frames of width x height. The region copy and the field's nodes are made by the
    // first frame with a level on; no later frame allocates.
    int init(int32_t width, int32_t height, WorkerPool *pool);
    // Keys 0x1001 to 0x1004; a value outside its range acts as the nearest end (logged).
    int setParam(int32_t key, const ParamData *data);
    bool isEnabled() const { return mLevels.any(); }
    // Warps the faces of the outline in `frame` (NV21 or NV12 of the init's size). 0 done or
    // nothing to do, 3 a missing argument or unusable outline, 5 no memory for the buffers (the
    // frame is left as it is), 6 not initialised.
    int process(Image *frame, const FaceOutline *outline);
    int uninit();

    const ShapeLevels &levels() const { return mLevels; }

private:
    struct Region {
        int32_t x0 = 0, y0 = 0, width = 0, height = 0;  // luma pixels; x0 and y0 multiples of 8
        int32_t nodeCols = 0, nodeRows = 0;
    };
    struct Band {
        int32_t first = 0, end = 0;  // luma rows of the region; band 0 ends on a node row
    };

    bool reserve();
    void releaseBuffers();
    bool placeRegion(const FaceWarps &warps);
    void warpFace(Image *frame);
    template <class Phase>
    void onBothBands(Phase phase);
    // The first phase of a band: its share of the nodes and of the region copy.
    void prepareBand(const Image &frame, int32_t band);
    void warpBand(Image &frame, int32_t band) const;
    void warpRows(Image &frame, int32_t band, bool chroma, int32_t first, int32_t end) const;

    ShapeLevels mLevels;
    WorkerPool *mPool = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::unique_ptr<uint8_t[]> mCopy;       // luma then chroma of the region, width bytes a row
    std::unique_ptr<int16_t[]> mNodes;      // (dx, dy) in 1/16 pixel per node, row after row
    std::unique_ptr<int16_t[]> mRowNodes;   // one row of interpolated nodes per band
    int32_t mRowNodeCapacity = 0;           // values per band
    std::unique_ptr<float[]> mSources;      // per band: one node row's source x, then y
    std::unique_ptr<int32_t[]> mSpans;      // per node row: the count of moving spans, their cells
    int32_t mSpanStride = 0;
    FaceWarps mWarps;
    Region mRegion;
    Band mBands[2];
};

}  // namespace zelto
