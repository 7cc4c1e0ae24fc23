#include "shape/face_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/log.h"
#include "shape/shape_kernels.h"

namespace zelto {
namespace {

constexpr int32_t kMaxShapeFaces = 3;
constexpr int32_t kNodeStep = kLumaCell;  // luma pixels between nodes

struct KeyRange {
    int32_t key, low, high;
    int32_t ShapeLevels::*level;
};

constexpr KeyRange kKeys[] = {
    {kZEzglm_faceSlim_level, 0, 100, &ShapeLevels::faceSlim},
    {kZEzglm_eyeEnlarge_level, 0, 100, &ShapeLevels::eyeEnlarge},
    {kZEzglm_noseSlim_level, 0, 100, &ShapeLevels::noseSlim},
    {kZEzglm_chin_level, -100, 100, &ShapeLevels::chin},
};

int32_t nodeCount(int32_t pixels) { return (pixels - 1) / kNodeStep + 2; }

// Sum of the coordinates at least 1: the masks take a face of zeros for no face.
bool pointsPresent(const int32_t *p)
{
    int64_t sum = 0;
    for (int32_t i = 0; i < 2 * kShapeLandmarks; ++i) {
        sum += p[i];
    }
    return sum >= 1;
}

bool outlineUsable(const FaceOutline *o)
{
    if (o == nullptr || o->ppOutlines == nullptr) {
        GLM_LOGE("face shape: no outline");
        return false;
    }
    if (o->i32FacesNum < 1 || o->i32OutlineNumOneFace != kShapeLandmarks) {
        GLM_LOGE("face shape: outline of %d faces with %d points not warped", o->i32FacesNum,
                 o->i32OutlineNumOneFace);
        return false;
    }
    return true;
}

// A node's shift in 1/16 pixel (halves away from zero, as lround, but without its call: in
// double, a float plus a half is exact), within what the row kernels take.
int16_t nodeShift(float d)
{
    const double v = static_cast<double>(d) * 16.0;
    const double up = std::clamp(v + (v < 0 ? -0.5 : 0.5), -kMaxNodeShift - 0.5, kMaxNodeShift + 0.5);
    return static_cast<int16_t>(up);  // toward zero
}

// The spans of node row r's moving cells (a corner node of the cell between rows r and r + 1
// not zero): their count, then (first, end) cell pairs.
void findSpans(const int16_t *nodes, int32_t cols, int32_t rows, int32_t r, int32_t *spans)
{
    const int16_t *upper = nodes + 2 * static_cast<size_t>(r) * cols;
    const int16_t *lower = r + 1 < rows ? upper + 2 * cols : upper;
    const auto moves = [upper, lower](int32_t i) {
        return (upper[2 * i] | upper[2 * i + 1] | upper[2 * i + 2] | upper[2 * i + 3] | lower[2 * i] |
                lower[2 * i + 1] | lower[2 * i + 2] | lower[2 * i + 3]) != 0;
    };
    int32_t count = 0;
    for (int32_t i = 0; i + 1 < cols;) {
        if (!moves(i)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j + 1 < cols && moves(j)) {
            ++j;
        }
        spans[1 + 2 * count] = i;
        spans[2 + 2 * count] = j;
        ++count;
        i = j;
    }
    spans[0] = count;
}

}  // namespace

int FaceShape::init(int32_t width, int32_t height, WorkerPool *pool)
{
    uninit();
    mPool = pool;
    mWidth = width;
    mHeight = height;
    return 0;
}

// The buffers for frames of the init's size, made by the first frame with a level on: a host
// that never reshapes does not hold a copy of a whole frame.
bool FaceShape::reserve()
{
    const int32_t width = mWidth, height = mHeight;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t nodes = static_cast<size_t>(nodeCount(width)) * static_cast<size_t>(nodeCount(height));
    mRowNodeCapacity = 2 * nodeCount(width);
    mCopy.reset(new (std::nothrow) uint8_t[pixels + pixels / 2]);
    mNodes.reset(new (std::nothrow) int16_t[2 * nodes]);
    mRowNodes.reset(new (std::nothrow) int16_t[2 * static_cast<size_t>(mRowNodeCapacity)]);
    mSources.reset(new (std::nothrow) float[4 * static_cast<size_t>(mRowNodeCapacity)]);
    mSpanStride = nodeCount(width) + 2;
    mSpans.reset(new (std::nothrow) int32_t[static_cast<size_t>(nodeCount(height)) * mSpanStride]);
    if (!mCopy || !mNodes || !mRowNodes || !mSources || !mSpans) {
        GLM_LOGE("face shape: no buffers for %dx%d frames", width, height);
        releaseBuffers();
        return false;
    }
    return true;
}

int FaceShape::setParam(int32_t key, const ParamData *data)
{
    if (data == nullptr) {
        GLM_LOGE("Invalid param, checkdata != nullptrfailed");
        return 3;
    }
    for (const KeyRange &k : kKeys) {
        if (k.key == key) {
            const int32_t level = std::clamp(data->value, k.low, k.high);
            if (level != data->value) {
                GLM_LOGE("face shape: key %d value %d out of %d..%d, %d used", key, data->value, k.low, k.high, level);
            }
            mLevels.*k.level = level;
            return 0;
        }
    }
    return 0;
}

int FaceShape::process(Image *frame, const FaceOutline *outline)
{
    if (!isEnabled()) {
        return 0;
    }
    if (mWidth <= 0 || mHeight <= 0) {
        return 6;
    }
    if (frame == nullptr || frame->data[0] == nullptr || frame->data[1] == nullptr ||
        frame->width != mWidth || frame->height != mHeight || !outlineUsable(outline)) {
        return 3;
    }
    if (!mCopy && !reserve()) {
        return 5;
    }
    const int32_t faces = std::min(outline->i32FacesNum, kMaxShapeFaces);
    for (int32_t f = 0; f < faces; ++f) {
        const int32_t *points = outline->ppOutlines + 2 * static_cast<size_t>(f) * kShapeLandmarks;
        if (!pointsPresent(points) || !buildFaceWarps(points, mLevels, mWidth, mHeight, &mWarps)) {
            GLM_LOGE("face shape: face %d skipped, its points are unusable", f);
            continue;
        }
        if (placeRegion(mWarps)) {
            warpFace(frame);
        }
    }
    return 0;
}

int FaceShape::uninit()
{
    releaseBuffers();
    mWidth = mHeight = 0;
    return 0;
}

void FaceShape::releaseBuffers()
{
    mCopy.reset();
    mNodes.reset();
    mRowNodes.reset();
    mRowNodeCapacity = 0;
    mSources.reset();
    mSpans.reset();
}

// The union of the warps' discs, widened to whole node cells and cut to the frame: the field
// is zero on the region's edge nodes wherever the region is not cut.
bool FaceShape::placeRegion(const FaceWarps &warps)
{
    if (warps.count == 0) {
        return false;
    }
    const auto floorTo = [](float v, int32_t limit) {
        return std::clamp(static_cast<int32_t>(std::floor(v / kNodeStep)) * kNodeStep, 0, limit);
    };
    const auto ceilTo = [](float v, int32_t limit) {
        return std::clamp(static_cast<int32_t>(std::ceil(v / kNodeStep)) * kNodeStep, 0, limit);
    };
    Region &r = mRegion;
    r.x0 = floorTo(warps.minX, mWidth);
    r.y0 = floorTo(warps.minY, mHeight);
    r.width = (ceilTo(warps.maxX, mWidth) - r.x0) & ~1;
    r.height = (ceilTo(warps.maxY, mHeight) - r.y0) & ~1;
    if (r.width < 2 || r.height < 2) {
        return false;
    }
    r.nodeCols = nodeCount(r.width);
    r.nodeRows = nodeCount(r.height);
    const int32_t split = r.height / (2 * kNodeStep) * kNodeStep;
    mBands[0] = {0, split};
    mBands[1] = {split, r.height};
    return true;
}

void FaceShape::warpFace(Image *frame)
{
    onBothBands([this, frame](int32_t band) { prepareBand(*frame, band); });
    onBothBands([this, frame](int32_t band) { warpBand(*frame, band); });
}

// Band 1 on the worker, band 0 here, and back when both are done; both here when the worker
// does not run or its queue cannot take the task.
template <class Phase>
void FaceShape::onBothBands(Phase phase)
{
    bool queued = false;
    if (mPool != nullptr && mPool->isRunning()) {
        try {
            mPool->submit([phase] { phase(1); });
            queued = true;
        } catch (const std::bad_alloc &) {
            GLM_LOGE("face shape on one thread, the worker's queue is out of memory");
        }
    }
    phase(0);
    if (queued) {
        mPool->submitAndWait([] {}, 0);
    } else {
        phase(1);
    }
}

// Band 0 takes the upper half of the node rows and the region rows of its band, band 1 the rest.
void FaceShape::prepareBand(const Image &frame, int32_t band)
{
    const Region &r = mRegion;
    const int32_t nodeSplit = r.nodeRows / 2;
    const int32_t nodeFirst = band == 0 ? 0 : nodeSplit;
    const int32_t nodeEnd = band == 0 ? nodeSplit : r.nodeRows;
    float *sx = mSources.get() + static_cast<size_t>(band) * 2 * mRowNodeCapacity, *sy = sx + mRowNodeCapacity;
    for (int32_t j = nodeFirst; j < nodeEnd; ++j) {
        int16_t *row = mNodes.get() + 2 * static_cast<size_t>(j) * r.nodeCols;
        const float y = static_cast<float>(r.y0 + j * kNodeStep);
        backwardMapRow(mWarps, static_cast<float>(r.x0), kNodeStep, r.nodeCols, y, sx, sy);
        for (int32_t i = 0; i < r.nodeCols; ++i) {
            row[2 * i] = nodeShift(sx[i] - static_cast<float>(r.x0 + i * kNodeStep));
            row[2 * i + 1] = nodeShift(sy[i] - y);
        }
    }
    const Band &b = mBands[band];
    const size_t w = static_cast<size_t>(r.width);
    for (int32_t y = b.first; y < b.end; ++y) {
        std::memcpy(mCopy.get() + y * w, frame.data[0] + static_cast<size_t>(r.y0 + y) * frame.stride[0] + r.x0, w);
    }
    uint8_t *chroma = mCopy.get() + w * static_cast<size_t>(r.height);
    for (int32_t y = b.first / 2; y < b.end / 2; ++y) {
        std::memcpy(chroma + y * w, frame.data[1] + static_cast<size_t>(r.y0 / 2 + y) * frame.stride[1] + r.x0, w);
    }
}

// A band's node rows get their spans first; its luma rows, then its chroma rows, are warped
// span by span.
void FaceShape::warpBand(Image &frame, int32_t band) const
{
    const Region &r = mRegion;
    const Band &b = mBands[band];
    const int32_t nodeEnd = band == 0 ? b.end / kNodeStep : r.nodeRows;
    for (int32_t j = b.first / kNodeStep; j < nodeEnd; ++j) {
        findSpans(mNodes.get(), r.nodeCols, r.nodeRows, j, mSpans.get() + static_cast<size_t>(j) * mSpanStride);
    }
    warpRows(frame, band, false, b.first, b.end);
    warpRows(frame, band, true, b.first / 2, b.end / 2);
}

void FaceShape::warpRows(Image &frame, int32_t band, bool chroma, int32_t first, int32_t end) const
{
    const Region &r = mRegion;
    const size_t w = static_cast<size_t>(r.width);
    const int32_t cell = chroma ? kChromaCell : kLumaCell;
    const WarpSource src = chroma ? WarpSource{mCopy.get() + w * static_cast<size_t>(r.height), r.width,
                                               r.width / 2, r.height / 2}
                                  : WarpSource{mCopy.get(), r.width, r.width, r.height};
    const int32_t plane = chroma ? 1 : 0;
    int16_t *row = mRowNodes.get() + static_cast<size_t>(band) * mRowNodeCapacity;
    for (int32_t y = first; y < end; ++y) {
        const int32_t *spans = mSpans.get() + static_cast<size_t>(y / cell) * mSpanStride;
        const int32_t frameRow = (chroma ? r.y0 / 2 : r.y0) + y;
        uint8_t *out = frame.data[plane] + static_cast<size_t>(frameRow) * frame.stride[plane] + r.x0;
        for (int32_t s = 0; s < spans[0]; ++s) {
            // Whole groups of 8 pixels, the vector rows' step: a pixel whose cell does not
            // move gets the copy's byte either way.
            const int32_t from = spans[1 + 2 * s] * cell / 8 * 8;
            const int32_t to = std::min(src.width, (spans[2 + 2 * s] * cell + 7) / 8 * 8);
            const int32_t lastNode = std::min(r.nodeCols - 1, (to + cell - 1) / cell);
            const int16_t *upper = mNodes.get() + 2 * static_cast<size_t>(y / cell) * r.nodeCols;
            const int16_t *lower = y / cell + 1 < r.nodeRows ? upper + 2 * r.nodeCols : upper;
            const int32_t at = 2 * (from / cell);
            interpolateNodes(upper + at, lower + at, cell, y % cell, 2 * (lastNode + 1) - at, row + at);
            if (chroma) {
                warpChromaRow(src, row, y, from, to, out);
            } else {
                warpLumaRow(src, row, y, from, to, out);
            }
        }
    }
}

}  // namespace zelto
