// The 1/8-scale working images of every frame and the detail add-back that carries their
// changes into the full-size output.
#pragma once

#include <cstdint>
#include <vector>

#include "api/frame_context.h"

namespace zelto {

class ImageBundle {
public:
    explicit ImageBundle(int32_t scale) : scale_(scale) {}
    // Binds the frame's images and makes sure the three small images exist.
    void stage(Image *srcImage, Image *dstImage, FrameContext *ctx);
    // When ctx->processed is set, writes the upscaled small-scale result plus the full-size detail.
    void finish(FrameContext *ctx);
    // Frees the four images that the frame context owns.
    void release(FrameContext *ctx);

private:
    int32_t scale_;
    std::vector<uint8_t> addBuffer_;
};

}  // namespace zelto
