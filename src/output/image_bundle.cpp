#include "output/image_bundle.h"

#include <cstring>
#include <new>

#include "core/log.h"
#include "image/image.h"
#include "output/add_back.h"

namespace zelto {
namespace {

int32_t roundUp16(int32_t v) { return (v + 15) / 16 * 16; }

// Whether a grey image can serve as the detail weight.
bool usableWeight(const Image *weight)
{
    return weight != nullptr && weight->data[0] != nullptr && weight->width > 0 && weight->height > 0;
}

}  // namespace

void ImageBundle::stage(Image *srcImage, Image *dstImage, FrameContext *ctx)
{
    ctx->src = srcImage;
    ctx->dst = dstImage;
    output_ = dstImage;
    const int32_t ws = roundUp16(srcImage->width / scale_);
    const int32_t hs = roundUp16(srcImage->height / scale_);
    if (ctx->smallInput == nullptr) {
        ctx->smallInput = createImage(ws, hs, ws, srcImage->format);
    }
    if (ctx->smallWork == nullptr) {
        ctx->smallWork = createImage(ws, hs, ws, srcImage->format);
    }
    if (ctx->smallBgr == nullptr) {
        ctx->smallBgr = createImage(ws, hs, ws, kZEImageFormat_BGR24);
    }
    GLM_LOGI("image bundle small size(%d, %d)", ctx->smallInput ? ctx->smallInput->width : 0,
             ctx->smallWork ? ctx->smallWork->height : 0);
}

// Whether the frame and the small images can be finished, with the reason logged if not.
bool ImageBundle::finishable(const FrameContext &ctx) const
{
    const Image *before = ctx.smallInput, *after = ctx.smallWork;
    if (before == nullptr || after == nullptr || output_ == nullptr || before->data[1] == nullptr ||
        after->data[1] == nullptr || before->width < 2 || before->height < 2 || after->width < 2 ||
        after->height < 2) {
        GLM_LOGE("add detail skipped, small images are missing");
        return false;
    }
    const Image &frame = *ctx.src;
    if (((frame.width | frame.height) & 1) != 0 || frame.width <= 0 || frame.height <= 0) {
        GLM_LOGE("add detail skipped, frame size %dx%d is not even", frame.width, frame.height);
        return false;
    }
    return true;
}

void ImageBundle::finish(FrameContext *ctx)
{
    marked_ = false;
    if (!ctx->processed) {
        GLM_LOGI("no need add detail");
        return;
    }
    GLM_LOGI("commom effect add detiale");
    if (!finishable(*ctx)) {
        return;
    }
    markChanges(*ctx);
    const Image &frame = *ctx->src, &out = *output_;
    if (!marks_.anyChanged() && out.data[0] == frame.data[0] && out.data[1] == frame.data[1]) {
        return;  // the output is the frame, and the frame is what the add-back gives
    }
    // The worker takes the lower rows; the split row is even so chroma rows split with them.
    const int32_t split = pool_ != nullptr && pool_->isRunning() ? frame.height / 4 * 2 : frame.height;
    prepareBand(*ctx, bands_[0], 0, split);
    prepareBand(*ctx, bands_[1], split, frame.height);
    if (split == frame.height) {
        finishBand(*ctx, bands_[0]);
        return;
    }
    const FrameContext *shared = ctx;
    bool queued = false;
    try {
        pool_->submit([this, shared] { finishBand(*shared, bands_[1]); });
        queued = true;
    } catch (const std::bad_alloc &) {
        GLM_LOGE("add detail on one thread, the worker's queue is out of memory");
    }
    finishBand(*ctx, bands_[0]);
    if (!queued) {
        finishBand(*ctx, bands_[1]);
        return;
    }
    pool_->submitAndWait([] {}, 0);
}

// Every block is marked when the two small images or the weight do not share one size, as
// the marks are made from them byte by byte.
void ImageBundle::markChanges(const FrameContext &ctx)
{
    const Image &before = *ctx.smallInput, &after = *ctx.smallWork;
    const Image *weight = usableWeight(ctx.detailWeight) ? ctx.detailWeight : nullptr;
    const bool sameSize = after.width == before.width && after.height == before.height &&
                          (weight == nullptr || (weight->width == before.width && weight->height == before.height));
    marks_.mark(before, after, weight, ctx.src->height, !skipping_ || !sameSize);
    marked_ = true;
}

void ImageBundle::prepareBand(const FrameContext &ctx, Band &band, int32_t first, int32_t end)
{
    const Image &frame = *ctx.src;
    const Image &before = *ctx.smallInput, &after = *ctx.smallWork;
    using Plane = RowUpscale::Plane;
    band.first = first;
    band.end = end;
    band.before.configure(Plane::kLuma, before.width, before.height, frame.width, frame.height);
    band.change.configure(Plane::kLuma, after.width, after.height, frame.width, frame.height);
    band.chromaChange.configure(Plane::kChroma, after.width, after.height / 2, frame.width, frame.height / 2);
    if (usableWeight(ctx.detailWeight)) {
        band.weight.configure(Plane::kLuma, ctx.detailWeight->width, ctx.detailWeight->height, frame.width,
                              frame.height);
    }
    if (band.taps.size() < static_cast<size_t>(kBandTaps) * static_cast<size_t>(end - first)) {
        band.taps.resize(static_cast<size_t>(kBandTaps) * static_cast<size_t>(end - first));
    }
    if (band.spans.size() < static_cast<size_t>(marks_.spanRoom())) {
        band.spans.resize(static_cast<size_t>(marks_.spanRoom()));
    }
}

namespace {

// The rows of one plane: the frame's, the output's, and their width in bytes.
struct PlaneRows {
    const uint8_t *s;
    int32_t sStride;
    uint8_t *out;
    int32_t outStride;
    int32_t width;
};

// What the output rows of one plane are made from: the upscaled change of the small picture,
// and with a weight the upscales of the small picture before the changes and of the weight.
struct PlaneSources {
    ChangeMarks::Plane plane;
    RowUpscale *u1, *change, *weight;  // weight null: unweighted, and u1 not read
    const Image *small1, *small2, *weightImage;
};

// One frame row and the output row made from it.
struct FinishRow {
    const uint8_t *s;
    uint8_t *out;
};

// The frame's bytes outside the spans, when the output is another buffer.
void copyOutside(const FinishRow &row, const Span *spans, int32_t count, int32_t width)
{
    if (row.s == row.out) {
        return;
    }
    int32_t x = 0;
    for (int32_t i = 0; i <= count; ++i) {
        const int32_t next = i < count ? spans[i].from : width;
        std::memcpy(row.out + x, row.s + x, static_cast<size_t>(next - x));
        x = i < count ? spans[i].to : width;
    }
}

// The output rows from y on that blend the current pairs of every upscale (at most up to
// end), done in one pass: the spans computed, the rest copied if the output is another
// buffer. Returns the number of rows done.
int32_t addBackPass(const PlaneRows &p, const PlaneSources &src, int16_t *taps, const Span *spans, int32_t count,
                    int32_t y, int32_t end)
{
    const int plane = src.plane;
    const int32_t from = spans[0].from, to = spans[count - 1].to;
    src.change->selectChange(src.small1->data[plane], src.small2->data[plane], src.small1->stride[plane], y, from, to);
    if (src.weight != nullptr) {
        src.u1->select(src.small1->data[plane], src.small1->stride[plane], y, from, to);
        src.weight->select(src.weightImage->data[0], src.weightImage->stride[0], y, from, to);
    }
    // u1 has the change's size, so it shares its pairs.
    int32_t rows = 1;
    while (y + rows < end && src.change->usesCurrentPair(y + rows) &&
           (src.weight == nullptr || src.weight->usesCurrentPair(y + rows))) {
        ++rows;
    }
    const RowUpscale *upscales[3] = {src.u1, src.change, src.weight};
    int wy[3] = {0, 0, 0};
    for (int32_t r = 0; r < rows; ++r) {
        for (int k = 0; k < 3; ++k) {
            const int w = upscales[k] != nullptr ? upscales[k]->weightOf(y + r) : 0;
            taps[kBandTaps * r + 2 * k] = static_cast<int16_t>(w - wy[k]);
            taps[kBandTaps * r + 2 * k + 1] = static_cast<int16_t>(128 * w);
            wy[k] = w;
        }
        const FinishRow row{p.s + static_cast<size_t>(y + r) * p.sStride, p.out + static_cast<size_t>(y + r) * p.outStride};
        copyOutside(row, spans, count, p.width);
    }
    const BandRows band{p.s + static_cast<size_t>(y) * p.sStride, p.sStride, p.out + static_cast<size_t>(y) * p.outStride,
                        p.outStride, taps, rows};
    for (int32_t i = 0; i < count; ++i) {
        addBackBand(*src.u1, *src.change, src.weight, band, spans[i].from, spans[i].to);
    }
    return rows;
}

// Output rows [first, end) of one plane. The spans of a row are those of the row before when
// both read the same small rows.
void addBackRows(const PlaneRows &p, const PlaneSources &src, const ChangeMarks &marks, int16_t *taps, Span *spans,
                 int32_t first, int32_t end)
{
    int32_t count = 0;
    for (int32_t y = first, spansOf = -1; y < end;) {
        if (spansOf < 0 || !marks.sameSmallRows(src.plane, y, spansOf)) {
            count = marks.spans(src.plane, y, p.width, spans);
            spansOf = y;
        }
        if (count > 0) {
            // A band ends where the spans may change.
            int32_t bandEnd = y + 1;
            while (bandEnd < end && marks.sameSmallRows(src.plane, bandEnd, y)) {
                ++bandEnd;
            }
            y += addBackPass(p, src, taps, spans, count, y, bandEnd);
            continue;
        }
        const FinishRow row{p.s + static_cast<size_t>(y) * p.sStride, p.out + static_cast<size_t>(y) * p.outStride};
        copyOutside(row, spans, 0, p.width);
        ++y;
    }
}

}  // namespace

// Output rows of one band: luma, then chroma.
void ImageBundle::finishBand(const FrameContext &ctx, Band &band) const
{
    const Image &frame = *ctx.src, &before = *ctx.smallInput, &after = *ctx.smallWork;
    const Image *weight = usableWeight(ctx.detailWeight) ? ctx.detailWeight : nullptr;
    Image &out = *output_;
    const PlaneSources luma{ChangeMarks::kLuma, &band.before, &band.change, weight != nullptr ? &band.weight : nullptr,
                            &before, &after, weight};
    addBackRows({frame.data[0], frame.stride[0], out.data[0], out.stride[0], frame.width}, luma, marks_,
                band.taps.data(), band.spans.data(), band.first, band.end);
    const PlaneSources chroma{ChangeMarks::kChroma, &band.chromaChange, &band.chromaChange, nullptr,
                              &before, &after, nullptr};
    addBackRows({frame.data[1], frame.stride[1], out.data[1], out.stride[1], frame.width}, chroma, marks_,
                band.taps.data(), band.spans.data(), band.first / 2, band.end / 2);
}

size_t ImageBundle::computedBytes(const FrameContext &ctx) const
{
    if (!marked_) {
        return 0;
    }
    const Image &frame = *ctx.src;
    std::vector<Span> spans(static_cast<size_t>(marks_.spanRoom()));
    size_t bytes = 0;
    for (ChangeMarks::Plane plane : {ChangeMarks::kLuma, ChangeMarks::kChroma}) {
        const int32_t rows = plane == ChangeMarks::kLuma ? frame.height : frame.height / 2;
        for (int32_t y = 0; y < rows; ++y) {
            const int32_t count = marks_.spans(plane, y, frame.width, spans.data());
            for (int32_t i = 0; i < count; ++i) {
                bytes += static_cast<size_t>(spans[i].to - spans[i].from);
            }
        }
    }
    return bytes;
}

size_t ImageBundle::scratchBytes() const
{
    size_t bytes = marks_.storageBytes();
    for (const Band &band : bands_) {
        bytes += band.taps.capacity() * sizeof(int16_t) + band.spans.capacity() * sizeof(Span);
        for (const RowUpscale *u : {&band.before, &band.change, &band.weight, &band.chromaChange}) {
            bytes += u->storageBytes();
        }
    }
    return bytes;
}

void ImageBundle::release(FrameContext *ctx)
{
    for (Image **image : {&ctx->smallInput, &ctx->smallWork, &ctx->smallBgr, &ctx->detailWeight}) {
        releaseImage(*image);
        *image = nullptr;
    }
}

}  // namespace zelto
