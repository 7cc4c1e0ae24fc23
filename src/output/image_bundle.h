// The 1/8-scale working images of every frame and the detail add-back that carries their
// changes into the full-size output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/frame_context.h"

namespace zelto {

class ImageBundle {
public:
    explicit ImageBundle(int32_t scale) : scale_(scale) {}
    // Binds the frame's images, remembers dstImage as the frame's output, and makes sure the
    // three small images exist (sides / scale, rounded up to multiples of 16).
    void stage(Image *srcImage, Image *dstImage, FrameContext *ctx);
    // When ctx->processed is set, writes into the output given to stage: the retouched frame
    // (ctx->src) plus what the small-scale stages changed, luma optionally weighted by
    // ctx->detailWeight, chroma unweighted. Bytes past the width of each row are not written.
    void finish(FrameContext *ctx);
    // Frees the four images that the frame context owns.
    void release(FrameContext *ctx);

    // Bytes of the add-back scratch: four luma planes of the largest frame so far.
    size_t addBufferBytes() const { return addBuffer_.size(); }

private:
    int32_t scale_;
    Image *output_ = nullptr;
    std::vector<uint8_t> addBuffer_;
};

}  // namespace zelto
