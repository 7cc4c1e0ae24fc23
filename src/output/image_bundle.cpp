// Placeholder bodies, completed by the frame buffer work.
#include "output/image_bundle.h"

#include "image/image.h"

namespace zelto {

void ImageBundle::stage(Image *srcImage, Image *dstImage, FrameContext *ctx)
{
    ctx->src = srcImage;
    ctx->dst = dstImage;
}

void ImageBundle::finish(FrameContext *) {}

void ImageBundle::release(FrameContext *ctx)
{
    for (Image **image : {&ctx->smallInput, &ctx->smallWork, &ctx->smallBgr, &ctx->detailWeight}) {
        releaseImage(*image);
        *image = nullptr;
    }
}

}  // namespace zelto
