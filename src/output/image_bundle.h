// The 1/8-scale working images of every frame and the detail add-back that carries their
// changes into the full-size output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/frame_context.h"
#include "image/row_upscale.h"
#include "output/change_marks.h"
#include "pool/worker_pool.h"

namespace zelto {

class ImageBundle {
public:
    explicit ImageBundle(int32_t scale) : scale_(scale) {}
    // The handle's worker: while it runs, finish gives it the lower half of the rows.
    void setPool(WorkerPool *pool) { pool_ = pool; }
    // Binds the frame's images, remembers dstImage as the frame's output, and makes sure the
    // three small images exist (sides / scale, rounded up to multiples of 16).
    void stage(Image *srcImage, Image *dstImage, FrameContext *ctx);
    // When ctx->processed is set, writes into the output given to stage: the retouched frame
    // (ctx->src) plus what the small-scale stages changed, luma optionally weighted by
    // ctx->detailWeight, chroma unweighted. Bytes past the width of each row are not written.
    // Each output row is made from the small images' rows directly (upscaled rows blended as
    // they are used), so nothing of the frame's size is stored besides the output itself.
    // Only the columns that read a changed small pixel, or a weight below the whole detail's,
    // are computed; the others are the frame's own bytes (copied when the output is not the
    // frame), which is what the add-back would give them.
    void finish(FrameContext *ctx);
    // With skipping off, finish computes every byte (the same bytes, more work).
    void setSkipping(bool on) { skipping_ = on; }
    // Bytes of both planes that the last finish computed; 0 if it computed none.
    size_t computedBytes(const FrameContext &ctx) const;
    // Frees the four images that the frame context owns.
    void release(FrameContext *ctx);

    // Bytes of the finish's row buffers and tables, both bands together.
    size_t scratchBytes() const;

private:
    // The row state of one band of output rows: the upscaled change of the small picture (luma
    // and chroma), the upscales of the small picture before the changes and of the weight
    // (luma, read with a weight only), and the blend taps of its rows.
    struct Band {
        RowUpscale before, change, weight, chromaChange;
        std::vector<int16_t> taps;
        std::vector<Span> spans;
        int32_t first = 0, end = 0;  // luma rows [first, end); chroma rows [first / 2, end / 2)
    };
    bool finishable(const FrameContext &ctx) const;
    void markChanges(const FrameContext &ctx);
    void prepareBand(const FrameContext &ctx, Band &band, int32_t first, int32_t end);
    void finishBand(const FrameContext &ctx, Band &band) const;

    int32_t scale_;
    Image *output_ = nullptr;
    WorkerPool *pool_ = nullptr;
    Band bands_[2];
    ChangeMarks marks_;
    bool skipping_ = true;
    bool marked_ = false;  // marks_ describe the last finish's small images
};

}  // namespace zelto
