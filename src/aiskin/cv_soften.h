// The guided soften filter: a network-free skin smoothing, strong on flat skin and nil at
// edges. Where it acts, the full-size detail is taken out (the weight it leaves for the
// add-back) and the 1/8-scale luma becomes the mean of the full-size luma under each small
// pixel, so that the smoothed skin keeps its brightness and its shading at the scale of the
// working image: nothing of the hair, the eyes or the background nearby is mixed in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/frame_context.h"
#include "core/mask_source.h"
#include "core/picture_dump.h"

namespace zelto {

class CvSoften {
public:
    CvSoften() = default;
    CvSoften(const CvSoften &) = delete;
    CvSoften &operator=(const CvSoften &) = delete;
    ~CvSoften() { release(); }

    void setRefs(MaskSource *masks, PictureDump *dumper);
    // Smooths ctx's small working luma under the skin mask and writes ctx's detail weight.
    // 0 done (processed set), 3 no skin mask, 5 a buffer is missing.
    int guidedSoften(FrameContext *ctx, int32_t level);
    // Strength (alphaOut) and contrast (highContrastOut) of the width x height luma. False when
    // the scratch memory is missing; the outputs are then not written.
    bool computeSoftenAlpha(const uint8_t *luma, uint8_t *alphaOut, uint8_t *highContrastOut, int32_t width,
                            int32_t height, int32_t level);
    // Frees the buffers; the next run creates them again.
    void release();

private:
    bool ensureBuffers(size_t bytes);
    bool ensureScratch(int32_t width, int32_t height, int32_t frameWidth);

    uint8_t *mAlphaImg = nullptr;
    uint8_t *mHighConstrast = nullptr;
    size_t mBufferBytes = 0;
    // Scratch of the analysis and the footprint mean, kept with the buffers so that a frame allocates
    // nothing after the first: four planes (M4, M1, D, A0), and in one block the box means'
    // scratch and the column sums of the footprint mean (one per frame column).
    uint8_t *mPlanes = nullptr;
    int32_t *mSums = nullptr;
    uint16_t *mColumnSums = nullptr;
    size_t mScratchPixels = 0;
    int32_t mScratchSide = 0;
    int32_t mScratchColumns = 0;
    PictureDump *mDumper = nullptr;
    MaskSource *mMasks = nullptr;
};

}  // namespace zelto
