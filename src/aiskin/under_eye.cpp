// The offset at a grid pixel is level x weight x (cheek - local mean), where the cheek is the
// skin's mean in a band below the region, the local mean is a box mean of the pixels below
// the lower lid, and the weight rises from the lid, stays full over the region and fades
// below it and beside the eye's corners with smooth steps. The offsets are made at grid scale
// and spread bilinearly to the frame's pixels, so the correction itself has no edge.
#include "aiskin/under_eye.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "aiskin/spot_kernels.h"

namespace zelto {
namespace {

// Sizes of the region, in eye widths (across, fades) and in thirds of the lid-to-nose depth.
constexpr float kHalfAcross = 0.5f, kFadeAcross = 0.35f;
constexpr float kFadeInAbove = 0.25f, kFadeInBelow = 0.15f;
constexpr float kCoreDepth = 1.0f, kFadeOutDepth = 1.8f, kCheekDepth = 2.6f;
constexpr float kMeanRadius = 0.12f;  // local mean: eye widths, each of its two box passes
// Pixels this much darker than the cheek (lashes, a frame of glasses) stay out of the local
// mean, so that they are lifted no more than the skin around them.
constexpr int32_t kDarkerThanCheek = 30;

// The offsets may change by at most this much (levels) from one frame pixel to the next.
constexpr float kSteepest = 0.9f;

// Lowers the positive values of o (w x h) to the largest function beneath them that changes by
// at most `limit` between neighbours across and down: two sweeps, each taking from the
// neighbours already swept.
void limitSlope(int16_t *o, int32_t w, int32_t h, int32_t limit)
{
    for (int32_t y = 0; y < h; ++y) {
        int16_t *row = o + static_cast<ptrdiff_t>(y) * w;
        const int16_t *above = y > 0 ? row - w : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            int32_t v = row[x];
            if (x > 0) v = std::min(v, row[x - 1] + limit);
            if (above != nullptr) v = std::min(v, above[x] + limit);
            row[x] = static_cast<int16_t>(v);
        }
    }
    for (int32_t y = h - 1; y >= 0; --y) {
        int16_t *row = o + static_cast<ptrdiff_t>(y) * w;
        const int16_t *below = y + 1 < h ? row + w : nullptr;
        for (int32_t x = w - 1; x >= 0; --x) {
            int32_t v = row[x];
            if (x + 1 < w) v = std::min(v, row[x + 1] + limit);
            if (below != nullptr) v = std::min(v, below[x] + limit);
            row[x] = static_cast<int16_t>(v);
        }
    }
}

float smoothStep(float v, float from, float to)
{
    const float t = std::clamp((v - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

struct UnderEye::Frame {
    Point2 centre, across, down;
    float half, fade, lid, inFrom, inTo, core, outTo, cheekTo;
    float step;

    Frame(const EyeShape &eye, const FaceLayout &shape, int32_t gridStep)
        : centre(eye.centre), across(shape.across), down(shape.down), step(static_cast<float>(gridStep))
    {
        const float third = (eye.noseDown - eye.lidDown) / 3.0f;
        half = (kHalfAcross)*eye.width;
        fade = kFadeAcross * eye.width;
        lid = eye.lidDown;
        inFrom = lid - kFadeInAbove * eye.width;
        inTo = lid + kFadeInBelow * eye.width;
        core = lid + kCoreDepth * third;
        outTo = lid + kFadeOutDepth * third;
        cheekTo = lid + kCheekDepth * third;
    }
    // Across and down of grid pixel (x, y), in frame pixels from the eye's centre.
    void at(int32_t x, int32_t y, float *a, float *d) const
    {
        const float px = (static_cast<float>(x) + 0.5f) * step - centre.x;
        const float py = (static_cast<float>(y) + 0.5f) * step - centre.y;
        *a = px * across.x + py * across.y;
        *d = px * down.x + py * down.y;
    }
    float weight(float a, float d) const
    {
        const float side = 1.0f - smoothStep(std::fabs(a), half, half + fade);
        return side * smoothStep(d, inFrom, inTo) * (1.0f - smoothStep(d, core, outTo));
    }
    bool inCheek(float a, float d) const { return std::fabs(a) < half && d >= outTo && d < cheekTo; }
};

void UnderEye::reserve(int32_t frameWidth, int32_t frameHeight, const GridBounds &bounds)
{
    // A box's summed-area table has one row and column more than the box, which lies in the grid.
    const size_t plane = bounds.area;
    const size_t table = plane + static_cast<size_t>(bounds.width) + static_cast<size_t>(bounds.height) + 1;
    for (int i = 0; i < 4; ++i) mTable[i].assign(table, 0);
    for (int i = 0; i < 3; ++i) mOffset[i].assign(plane, 0);
    for (int i = 0; i < 4; ++i) mMean[i].assign(plane, 0);
    mLine.assign(static_cast<size_t>(std::max(frameWidth, frameHeight) / 2 + 1), 0);
    mRow.assign(static_cast<size_t>(frameWidth) + 16, 0);
    mColumns.assign(2 * static_cast<size_t>(frameWidth / 2 + 2), 0);
    mTaps.assign(static_cast<size_t>(frameWidth) + 16, Tap{});
    mFrom.assign(static_cast<size_t>(frameHeight / 2) + 1, 0);
    mTo.assign(static_cast<size_t>(frameHeight / 2) + 1, 0);
}

// Box means of the pixels below the lid over the box, each clipped to the grid.
void UnderEye::localMeans(const FaceGrid &grid, const Frame &eye, const Box &box, int32_t radius, float cheek)
{
    const int32_t darkest = static_cast<int32_t>(cheek) - kDarkerThanCheek;
    const int32_t ex0 = std::max(0, box.x0 - radius), ey0 = std::max(0, box.y0 - radius);
    const int32_t ex1 = std::min(grid.width(), box.x1 + radius), ey1 = std::min(grid.height(), box.y1 + radius);
    const int32_t tw = ex1 - ex0 + 1;
    const uint8_t *planes[3] = {grid.luma(), grid.chroma(0), grid.chroma(1)};
    for (int i = 0; i < 4; ++i) std::fill(mTable[i].begin(), mTable[i].begin() + tw, 0u);
    for (int32_t y = ey0; y < ey1; ++y) {
        uint32_t run[4] = {0, 0, 0, 0};
        const ptrdiff_t row = static_cast<ptrdiff_t>(y - ey0 + 1) * tw;
        for (int i = 0; i < 4; ++i) mTable[i][row] = 0;
        for (int32_t x = ex0; x < ex1; ++x) {
            float a, d;
            eye.at(x, y, &a, &d);
            const ptrdiff_t at = static_cast<ptrdiff_t>(y) * grid.width() + x;
            if (d >= eye.lid && planes[0][at] >= darkest) {
                for (int i = 0; i < 3; ++i) run[i] += planes[i][at];
                run[3] += 1;
            }
            const ptrdiff_t t = row + (x - ex0 + 1);
            for (int i = 0; i < 4; ++i) mTable[i][t] = mTable[i][t - tw] + run[i];
        }
    }
    for (int32_t y = box.y0; y < box.y1; ++y) {
        const int32_t r0 = std::max(ey0, y - radius) - ey0, r1 = std::min(ey1, y + radius + 1) - ey0;
        for (int32_t x = box.x0; x < box.x1; ++x) {
            const int32_t c0 = std::max(ex0, x - radius) - ex0, c1 = std::min(ex1, x + radius + 1) - ex0;
            uint32_t sum[4];
            for (int i = 0; i < 4; ++i) {
                const uint32_t *t = mTable[i].data();
                sum[i] = t[r1 * tw + c1] - t[r0 * tw + c1] - t[r1 * tw + c0] + t[r0 * tw + c0];
            }
            const ptrdiff_t at = static_cast<ptrdiff_t>(y - box.y0) * box.width() + (x - box.x0);
            for (int i = 0; i < 3; ++i) {
                mMean[i][at] = static_cast<uint8_t>(sum[3] == 0 ? 0 : (sum[i] + sum[3] / 2) / sum[3]);
            }
            mMean[3][at] = sum[3] == 0 ? 0 : 1;
        }
    }
    smoothMeans(box, radius);
}

// A second box pass over the means (a triangle filter in all), whose slope is then bounded:
// one box's mean jumps when a dark line enters its window, two boxes' only bend. Running sums
// over the pixels that have a mean.
void UnderEye::smoothMeans(const Box &box, int32_t radius)
{
    const int32_t w = box.width(), h = box.height();
    const uint8_t *valid = mMean[3].data();
    uint16_t *line = mLine.data();
    for (int i = 0; i < 3; ++i) {
        uint8_t *m = mMean[i].data();
        for (int pass = 0; pass < 2; ++pass) {
            const int32_t lines = pass == 0 ? h : w, length = pass == 0 ? w : h;
            const ptrdiff_t along = pass == 0 ? 1 : w, across = pass == 0 ? w : 1;
            for (int32_t l = 0; l < lines; ++l) {
                uint8_t *row = m + l * across;
                const uint8_t *ok = valid + l * across;
                uint32_t sum = 0, count = 0;
                auto add = [&](int32_t j, int32_t sign) {
                    if (j < 0 || j >= length || ok[j * along] == 0) return;
                    sum += static_cast<uint32_t>(sign * row[j * along]);
                    count += static_cast<uint32_t>(sign);
                };
                for (int32_t j = 0; j < radius; ++j) add(j, 1);
                for (int32_t k = 0; k < length; ++k) {
                    add(k + radius, 1);
                    add(k - radius - 1, -1);
                    line[k] = static_cast<uint16_t>(count == 0 ? row[k * along] : (sum + count / 2) / count);
                }
                for (int32_t k = 0; k < length; ++k) row[k * along] = static_cast<uint8_t>(line[k]);
            }
        }
    }
}

// The cheek: the skin's mean in the band below the region; false when the band has no skin.
bool UnderEye::cheekOf(const FaceGrid &grid, const Frame &eye, const Box &box, float cheek[3])
{
    float sum[3] = {0, 0, 0}, weight = 0;
    for (int32_t y = box.y0; y < box.y1; ++y) {
        for (int32_t x = box.x0; x < box.x1; ++x) {
            float a, d;
            eye.at(x, y, &a, &d);
            const ptrdiff_t at = static_cast<ptrdiff_t>(y) * grid.width() + x;
            if (!eye.inCheek(a, d) || grid.skin()[at] == 0) continue;
            const float s = grid.skin()[at];
            sum[0] += s * grid.luma()[at];
            sum[1] += s * grid.chroma(0)[at];
            sum[2] += s * grid.chroma(1)[at];
            weight += s;
        }
    }
    for (int i = 0; i < 3; ++i) cheek[i] = weight > 0 ? sum[i] / weight : 0;
    return weight > 0;
}

void UnderEye::buildOffsets(const Frame &eye, const Box &box, const float cheek[3], int32_t level)
{
    const float strength = 16.0f * static_cast<float>(level) / 100.0f;
    for (int32_t y = box.y0; y < box.y1; ++y) {
        for (int32_t x = box.x0; x < box.x1; ++x) {
            float a, d;
            eye.at(x, y, &a, &d);
            const float w = eye.weight(a, d) * strength;
            if (w <= 0) continue;
            const ptrdiff_t at = static_cast<ptrdiff_t>(y - box.y0) * box.width() + (x - box.x0);
            if (mMean[3][at] == 0) continue;  // nothing below the lid around it
            const float lift = std::max(0.0f, cheek[0] - mMean[0][at]);
            mOffset[0][at] = static_cast<int16_t>(std::lround(w * lift));
            for (int i = 1; i < 3; ++i) {
                mOffset[i][at] = static_cast<int16_t>(std::lround(w * (cheek[i] - mMean[i][at])));
            }
        }
    }
}

namespace {

Tap tapAt(int32_t i, int32_t step, bool chroma, int32_t origin)
{
    // Twice the position in grid pixels times the step: 2 i + 1 - step (luma), 4 i + 2 - step.
    const int32_t twice = (chroma ? 4 * i + 2 : 2 * i + 1) - step - 2 * step * origin;
    const int32_t first = twice >= 0 ? twice / (2 * step) : -((2 * step - 1 - twice) / (2 * step));
    return {first, (twice - first * 2 * step) * 256 / (2 * step)};
}

// Row ty of the box's offsets blended between its two box rows, for box columns -1 to bw
// (0 beyond the box): columns[j + 1], in 8.8 fixed point.
void blendRows(const int16_t *o, int32_t bw, int32_t bh, Tap ty, int32_t *columns)
{
    const int16_t *top = ty.first >= 0 ? o + static_cast<ptrdiff_t>(ty.first) * bw : nullptr;
    const int16_t *bottom = ty.first + 1 < bh ? o + static_cast<ptrdiff_t>(ty.first + 1) * bw : nullptr;
    columns[0] = columns[bw + 1] = 0;
    for (int32_t j = 0; j < bw; ++j) {
        columns[j + 1] = (top ? top[j] * (256 - ty.weight) : 0) + (bottom ? bottom[j] * ty.weight : 0);
    }
}

// The offset at a frame column between two blended columns; 16.16 fixed point.
int32_t blendAcross(const int32_t *columns, Tap tx)
{
    return columns[tx.first + 1] * (256 - tx.weight) + columns[tx.first + 2] * tx.weight;
}

int16_t rounded(int32_t fixed) { return static_cast<int16_t>((fixed + 32768) >> 16); }

}  // namespace

// Per row of the box: the columns [mFrom, mTo) where any of the planes' offsets is not 0.
void UnderEye::offsetSpans(const Box &box, int32_t firstPlane, int32_t endPlane)
{
    for (int32_t y = 0; y < box.height(); ++y) {
        mFrom[y] = box.width();
        mTo[y] = 0;
        for (int32_t i = firstPlane; i < endPlane; ++i) {
            const int16_t *row = mOffset[i].data() + static_cast<ptrdiff_t>(y) * box.width();
            for (int32_t x = 0; x < box.width(); ++x) {
                if (row[x] == 0) continue;
                mFrom[y] = std::min(mFrom[y], x);
                mTo[y] = std::max(mTo[y], x + 1);
            }
        }
    }
}

// The frame columns [*x0, *x1) that the box rows around `ty` reach, `scale` frame pixels per
// grid pixel, starting at frame column `origin`; false when none.
bool UnderEye::rowReach(Tap ty, int32_t bh, int32_t scale, int32_t origin, int32_t limit, int32_t *x0, int32_t *x1) const
{
    const int32_t a = std::clamp(ty.first, 0, bh - 1), b = std::clamp(ty.first + 1, 0, bh - 1);
    const int32_t from = std::min(mFrom[a], mFrom[b]), to = std::max(mTo[a], mTo[b]);
    if (from >= to || ty.first + 1 < 0 || ty.first >= bh) return false;
    *x0 = std::max(origin, origin + (from - 1) * scale);
    *x1 = std::min(limit, origin + (to + 1) * scale);
    return *x0 < *x1;
}

void UnderEye::applyLuma(Image *face, int32_t step, const Box &box)
{
    offsetSpans(box, 0, 1);
    const int32_t x0 = box.x0 * step, x1 = std::min(face->width, box.x1 * step);
    const int32_t y0 = box.y0 * step, y1 = std::min(face->height, box.y1 * step);
    for (int32_t x = x0; x < x1; ++x) mTaps[x - x0] = tapAt(x, step, false, box.x0);
    for (int32_t y = y0; y < y1; ++y) {
        const Tap ty = tapAt(y, step, false, box.y0);
        int32_t from, to;
        if (!rowReach(ty, box.height(), step, x0, x1, &from, &to)) continue;
        int32_t *columns = mColumns.data();
        blendRows(mOffset[0].data(), box.width(), box.height(), ty, columns);
        for (int32_t x = from; x < to; ++x) mRow[x - from] = rounded(blendAcross(columns, mTaps[x - x0]));
        addOffsetRow(mRow.data(), face->data[0] + static_cast<ptrdiff_t>(y) * face->stride[0] + from, to - from);
    }
}

void UnderEye::applyChroma(Image *face, int32_t step, const Box &box)
{
    offsetSpans(box, 1, 3);
    const int32_t x0 = box.x0 * step / 2, x1 = std::min(face->width / 2, box.x1 * step / 2);
    const int32_t y0 = box.y0 * step / 2, y1 = std::min(face->height / 2, box.y1 * step / 2);
    for (int32_t x = x0; x < x1; ++x) mTaps[x - x0] = tapAt(x, step, true, box.x0);
    for (int32_t j = y0; j < y1; ++j) {
        const Tap ty = tapAt(j, step, true, box.y0);
        int32_t from, to;
        if (!rowReach(ty, box.height(), step / 2, x0, x1, &from, &to)) continue;
        int32_t *columns[2] = {mColumns.data(), mColumns.data() + box.width() + 2};
        for (int i = 0; i < 2; ++i) blendRows(mOffset[1 + i].data(), box.width(), box.height(), ty, columns[i]);
        for (int32_t x = from; x < to; ++x) {
            const Tap tx = mTaps[x - x0];
            for (int i = 0; i < 2; ++i) mRow[2 * (x - from) + i] = rounded(blendAcross(columns[i], tx));
        }
        addOffsetRow(mRow.data(), face->data[1] + static_cast<ptrdiff_t>(j) * face->stride[1] + 2 * from, 2 * (to - from));
    }
}

void UnderEye::run(Image *face, const FaceGrid &grid, const FaceLayout &shape, int32_t level)
{
    for (const EyeShape &e : shape.eyes) {
        const Frame eye(e, shape, grid.step());
        // The region and the cheek band below it, as a box of grid pixels.
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (float a : {-(eye.half + eye.fade), eye.half + eye.fade}) {
            for (float d : {eye.inFrom, eye.cheekTo}) {
                const float p[2] = {eye.centre.x + a * eye.across.x + d * eye.down.x,
                                    eye.centre.y + a * eye.across.y + d * eye.down.y};
                for (int k = 0; k < 2; ++k) {
                    lo[k] = std::min(lo[k], p[k]);
                    hi[k] = std::max(hi[k], p[k]);
                }
            }
        }
        const float g = eye.step;
        Box box{std::max(0, static_cast<int32_t>(std::floor(lo[0] / g))), std::max(0, static_cast<int32_t>(std::floor(lo[1] / g))),
                std::min(grid.width(), static_cast<int32_t>(std::ceil(hi[0] / g)) + 1),
                std::min(grid.height(), static_cast<int32_t>(std::ceil(hi[1] / g)) + 1)};
        if (box.width() < 2 || box.height() < 2) continue;
        const int32_t radius = std::max(1, static_cast<int32_t>(std::lround(kMeanRadius * e.width / g)));
        float cheek[3];
        const size_t count = static_cast<size_t>(box.width()) * box.height();
        for (int i = 0; i < 3; ++i) std::fill(mOffset[i].begin(), mOffset[i].begin() + count, int16_t{0});
        if (!cheekOf(grid, eye, box, cheek)) continue;
        localMeans(grid, eye, box, radius, cheek[0]);
        buildOffsets(eye, box, cheek, level);
        // Bilinear spreading keeps a grid pixel's slope over `step` frame pixels. The chroma's
        // offsets, a few levels at most, are left as they are.
        limitSlope(mOffset[0].data(), box.width(), box.height(), static_cast<int32_t>(kSteepest * 16.0f * g));
        applyLuma(face, grid.step(), box);
        applyChroma(face, grid.step(), box);
    }
}

}  // namespace zelto
