// Spots are found on the face's grid (blocks of 2 x 2 frame pixels for most faces) as blocks
// whose darkest pixel lies more than a threshold below the skin around them: the skin-weighted
// mean of the blocks' darkest pixels over a window of 5 x 5 cells (each cell about a quarter of
// the largest spot). A patch of such blocks longer than a spot is not one but a shadow's edge,
// a wrinkle or the hairline, and is left. Each spot is then widened by two 3 x 3 maxima and
// softened by a 3 x 3 mean, and its frame pixels are moved toward the skin around it, whose
// mean now leaves the spots out.
#include "aiskin/spot_removal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "aiskin/spot_kernels.h"

namespace zelto {
namespace {

constexpr float kLargestSpot = 1.0f / 25.0f;  // of the face's width
constexpr int32_t kCellRadius = 2;
// The fill takes the skin of the 3 x 3 cells around a spot (its window less the spot).
constexpr int32_t kFillRadius = 1;
// Patches of candidates spanning up to kLongest times the largest spot's diameter (a spot's
// soft edge makes it wider than its disc) are spots; longer ones fade out by kTooLong times.
constexpr float kLongest = 1.4f, kTooLong = 2.0f;
// The threshold in levels, at level 100 and at level 1; the fill amount (of 255) at level 0
// and its rise to level 100.
constexpr int32_t kThresholdLow = 3, kThresholdRise = 4;
constexpr int32_t kAmountBase = 102, kAmountRise = 153;

uint8_t meanOf(uint32_t sum, uint32_t weight) { return static_cast<uint8_t>((sum + weight / 2) / weight); }

// Horizontal then vertical pass of a 3-tap operation over grid rows [first, last]: `rows`
// applies it to three rows, the edges repeat their last pixel.
using RowsOp = void (*)(const uint8_t *, const uint8_t *, const uint8_t *, uint8_t *, int32_t);
void threeByThree(const uint8_t *in, uint8_t *scratch, uint8_t *out, int32_t w, int32_t h, int32_t first,
                  int32_t last, RowsOp rows)
{
    const int32_t y0 = std::max(0, first - 1), y1 = std::min(h - 1, last + 1);
    for (int32_t y = y0; y <= y1; ++y) {
        const uint8_t *r = in + static_cast<ptrdiff_t>(y) * w;
        uint8_t *o = scratch + static_cast<ptrdiff_t>(y) * w;
        if (w < 3) {
            for (int32_t x = 0; x < w; ++x) rows(r + std::max(0, x - 1), r + x, r + std::min(w - 1, x + 1), o + x, 1);
            continue;
        }
        rows(r, r, r + 1, o, 1);
        rows(r, r + 1, r + 2, o + 1, w - 2);
        rows(r + w - 2, r + w - 1, r + w - 1, o + w - 1, 1);
    }
    for (int32_t y = first; y <= last; ++y) {
        const uint8_t *a = scratch + static_cast<ptrdiff_t>(std::max(y0, y - 1)) * w;
        const uint8_t *b = scratch + static_cast<ptrdiff_t>(y) * w;
        const uint8_t *c = scratch + static_cast<ptrdiff_t>(std::min(y1, y + 1)) * w;
        rows(a, b, c, out + static_cast<ptrdiff_t>(y) * w, w);
    }
}

}  // namespace

void SpotRemoval::reserve(int32_t frameWidth, const GridBounds &bounds)
{
    mCells.reserve(bounds);
    mPixels.reserve(bounds);
    const size_t plane = bounds.area;
    for (std::vector<uint8_t> *p : {&mWeight, &mSpread, &mScratch}) p->assign(plane, 0);
    mPatch.assign(plane, 0);
    const size_t cells = cellsWithin(bounds);
    for (int i = 0; i < kPlanes; ++i) {
        mSkinSums[i].assign(cells, 0);
        mFillSums[i].assign(cells, 0);
    }
    mBoxed.assign(cells, 0);
    mDarkestSums.assign(cells, 0);
    mDarkestMean.assign(cells, 0);
    mWeightBox.assign(cells, 0);
    for (int i = 0; i < 3; ++i) {
        mSkinMean[i].assign(cells, 0);
        mFill[i].assign(cells, 0);
    }
    mSpanFrom.assign(static_cast<size_t>(bounds.height), 0);
    mSpanTo.assign(static_cast<size_t>(bounds.height), 0);
    mTarget.assign(static_cast<size_t>(frameWidth) * 2 + 16, 0);
    mAmount.assign(static_cast<size_t>(frameWidth) * 2 + 16, 0);
}

void SpotRemoval::skinSums(const FaceGrid &grid)
{
    mCells.weightedSums(grid.luma(), grid.skin(), mSkinSums[0].data());
    mCells.weightedSums(grid.darkest(), grid.skin(), mDarkestSums.data());
    mCells.weightedSums(grid.chroma(0), grid.skin(), mSkinSums[1].data());
    mCells.weightedSums(grid.chroma(1), grid.skin(), mSkinSums[2].data());
    mCells.weightedSums(nullptr, grid.skin(), mSkinSums[3].data());
}

// Means over the window of each cell of plane `plane` of `sums`, whose weights' window sums
// are in mWeightBox; a window with less than a cell's worth of weight takes the fallback (0
// when there is none).
void SpotRemoval::cellMeans(const std::vector<uint32_t> *sums, int32_t plane, const uint8_t *fallback, uint8_t *out,
                            int32_t radius)
{
    mCells.boxSums(sums[plane].data(), radius, mBoxed.data());
    const uint32_t least = 255u * static_cast<uint32_t>(mCells.cell() * mCells.cell());
    for (int32_t c = 0; c < mCells.count(); ++c) {
        out[c] = mWeightBox[c] >= least ? meanOf(mBoxed[c], mWeightBox[c]) : (fallback ? fallback[c] : 0);
    }
}

// Candidates: the spot weight of every grid pixel against the skin mean. False when none.
bool SpotRemoval::findSpots(const FaceGrid &grid, int32_t threshold)
{
    const int32_t w = grid.width();
    uint8_t *background = mTarget.data();
    mFirstRow = grid.height();
    mLastRow = -1;
    for (int32_t y = 0; y < grid.height(); ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(y) * w;
        uint8_t *m = mWeight.data() + at;
        std::memset(m, 0, static_cast<size_t>(w));
        // Only the row's skin: no candidate lies outside it.
        const uint8_t *skin = grid.skin() + at;
        int32_t x0 = 0, x1 = w;
        while (x0 < x1 && skin[x0] == 0) ++x0;
        while (x1 > x0 && skin[x1 - 1] == 0) --x1;
        if (x0 == x1) continue;
        mCells.spreadRow(mDarkestMean.data(), 1, y, x0, x1, background);
        spotWeightRow(grid.darkest() + at + x0, background, skin + x0, static_cast<uint8_t>(threshold), m + x0, x1 - x0);
        if (std::any_of(m + x0, m + x1, [](uint8_t v) { return v != 0; })) {
            mFirstRow = std::min(mFirstRow, y);
            mLastRow = y;
        }
    }
    return mLastRow >= 0;
}

// The size test: each 4-connected patch of candidates is a spot only if its box is no longer
// than a spot's; longer ones (a shadow's edge, a wrinkle, a frame of glasses) fade out. Other
// spots close by do not count against it.
void SpotRemoval::keepSmall(const FaceGrid &grid, float largest)
{
    const int32_t w = grid.width(), h = grid.height();
    uint8_t *m = mWeight.data();
    uint8_t *seen = mScratch.data();
    std::memset(seen + static_cast<ptrdiff_t>(mFirstRow) * w, 0, static_cast<size_t>(mLastRow - mFirstRow + 1) * w);
    int32_t *patch = mPatch.data();
    const float longest = kLongest * largest + 1, fadeTo = kTooLong * largest + 1;
    for (int32_t y = mFirstRow; y <= mLastRow; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const int32_t start = y * w + x;
            if (m[start] == 0 || seen[start] != 0) continue;
            // Flood the patch; `patch` holds its pixels, the first `done` of them expanded.
            int32_t count = 0, x0 = x, x1 = x, y0 = y, y1 = y;
            patch[count++] = start;
            seen[start] = 1;
            for (int32_t done = 0; done < count; ++done) {
                const int32_t p = patch[done], px = p % w, py = p / w;
                x0 = std::min(x0, px);
                x1 = std::max(x1, px);
                y0 = std::min(y0, py);
                y1 = std::max(y1, py);
                const int32_t next[4] = {px > 0 ? p - 1 : -1, px + 1 < w ? p + 1 : -1, py > 0 ? p - w : -1,
                                         py + 1 < h ? p + w : -1};
                for (int32_t q : next) {
                    if (q >= 0 && m[q] != 0 && seen[q] == 0) {
                        seen[q] = 1;
                        patch[count++] = q;
                    }
                }
            }
            const float span = static_cast<float>(std::max(x1 - x0, y1 - y0) + 1);
            if (span <= longest) continue;
            const float keep = span >= fadeTo ? 0.0f : (fadeTo - span) / (fadeTo - longest);
            for (int32_t i = 0; i < count; ++i) {
                m[patch[i]] = static_cast<uint8_t>(static_cast<float>(m[patch[i]]) * keep);
            }
        }
    }
}

// The fill: the skin sums without what the spots' pixels put in, since a spot pixel of weight
// m counts only with skin x (255 - m) / 255.
void SpotRemoval::fillSums(const FaceGrid &grid)
{
    for (int i = 0; i < kPlanes; ++i) {
        std::copy(mSkinSums[i].begin(), mSkinSums[i].begin() + mCells.count(), mFillSums[i].begin());
    }
    const int32_t w = grid.width(), c = mCells.cell();
    for (int32_t y = mFirstRow; y <= mLastRow; ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(y) * w;
        const uint8_t *m = mWeight.data() + at;
        for (int32_t x = 0; x < w; ++x) {
            if (m[x] == 0) continue;
            const int32_t skin = grid.skin()[at + x];
            const uint32_t out = static_cast<uint32_t>(skin - (skin * (255 - m[x]) + 127) / 255);
            const int32_t cell = (y / c) * mCells.cellsAcross() + x / c;
            mFillSums[0][cell] -= grid.luma()[at + x] * out;
            mFillSums[1][cell] -= grid.chroma(0)[at + x] * out;
            mFillSums[2][cell] -= grid.chroma(1)[at + x] * out;
            mFillSums[3][cell] -= out;
        }
    }
    mCells.boxSums(mFillSums[kPlanes - 1].data(), kFillRadius, mWeightBox.data());
    for (int i = 0; i < 3; ++i) {
        cellMeans(mFillSums, i, mSkinMean[i].data(), mFill[i].data(), kFillRadius);
    }
}

// The spots widened by two 3 x 3 maxima and softened by a 3 x 3 mean, so that the fill is full
// over the whole spot and fades beyond it; the columns each grid row's fill reaches.
void SpotRemoval::spread(const FaceGrid &grid)
{
    const int32_t w = grid.width(), h = grid.height();
    const int32_t first = std::max(0, mFirstRow - 3), last = std::min(h - 1, mLastRow + 3);
    // Each pass reads a row beyond the previous pass's rows on either side.
    const int32_t clearFrom = std::max(0, mFirstRow - 4), clearTo = std::min(h - 1, mLastRow + 4);
    std::memset(mSpread.data() + static_cast<ptrdiff_t>(clearFrom) * w, 0,
                static_cast<size_t>(clearTo - clearFrom + 1) * w);
    threeByThree(mWeight.data(), mScratch.data(), mSpread.data(), w, h, std::max(0, mFirstRow - 1),
                 std::min(h - 1, mLastRow + 1), maxOfRows);
    threeByThree(mSpread.data(), mScratch.data(), mSpread.data(), w, h, std::max(0, mFirstRow - 2),
                 std::min(h - 1, mLastRow + 2), maxOfRows);
    threeByThree(mSpread.data(), mScratch.data(), mSpread.data(), w, h, first, last, meanOfRows);
    for (int32_t y = 0; y < h; ++y) {
        mSpanFrom[y] = w;
        mSpanTo[y] = 0;
        if (y < first || y > last) continue;
        const uint8_t *r = mSpread.data() + static_cast<ptrdiff_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            if (r[x] != 0) {
                mSpanFrom[y] = std::min(mSpanFrom[y], x);
                mSpanTo[y] = x + 1;
            }
        }
    }
}

void SpotRemoval::scaleAmount(int32_t count, int32_t amount)
{
    if (amount == 255) return;  // (a x 255 + 127) / 255 is a
    for (int32_t i = 0; i < count; ++i) {
        mAmount[i] = static_cast<uint8_t>((mAmount[i] * amount + 127) / 255);
    }
}

// The runs of grid columns in [from, to) where either grid row's fill reaches, with runs
// fewer than three columns apart joined (their frame columns, a grid pixel wider on either
// side, would overlap and be filled twice); fn(first, end) for each.
template <typename Fn>
void SpotRemoval::forEachRun(int32_t g, int32_t g1, int32_t from, int32_t to, Fn fn) const
{
    const int32_t w = mPixels.cellsAcross();
    const uint8_t *a = mSpread.data() + static_cast<ptrdiff_t>(g) * w, *b = mSpread.data() + static_cast<ptrdiff_t>(g1) * w;
    int32_t first = -1, end = -1;
    for (int32_t c = from; c < to; ++c) {
        if (a[c] == 0 && b[c] == 0) continue;
        if (first >= 0 && c - end >= 3) {
            fn(first, end);
            first = -1;
        }
        if (first < 0) first = c;
        end = c + 1;
    }
    if (first >= 0) fn(first, end);
}

// Frame rows: the grid rows around each hold the columns to fill; amount and target are
// spread from the grid and the cells.
void SpotRemoval::fillLuma(Image *face, int32_t step, int32_t amount)
{
    const int32_t gh = mPixels.cellsDown();
    for (int32_t y = 0; y < face->height; ++y) {
        const int32_t g = std::clamp((2 * y + 1 - step) / (2 * step), 0, gh - 1);
        const int32_t g1 = std::min(gh - 1, g + 1);
        const int32_t from = std::min(mSpanFrom[g], mSpanFrom[g1]), to = std::max(mSpanTo[g], mSpanTo[g1]);
        uint8_t *row = face->data[0] + static_cast<ptrdiff_t>(y) * face->stride[0];
        forEachRun(g, g1, from, to, [&](int32_t first, int32_t end) {
            const int32_t x0 = std::max(0, (first - 1) * step), x1 = std::min(face->width, (end + 1) * step);
            mPixels.spreadRow(mSpread.data(), step, y, x0, x1, mAmount.data());
            scaleAmount(x1 - x0, amount);
            mCells.spreadRow(mFill[0].data(), step, y, x0, x1, mTarget.data());
            fillTowardRow(mTarget.data(), mAmount.data(), row + x0, x1 - x0);
        });
    }
}

// Chroma rows: a chroma pixel is 2 x 2 frame pixels, so the grid is step / 2 times coarser.
void SpotRemoval::fillChroma(Image *face, int32_t step, int32_t amount)
{
    const int32_t half = step / 2, gh = mPixels.cellsDown();
    const int32_t pairs = face->width / 2;
    uint8_t *c0 = mTarget.data() + face->width, *c1 = c0 + pairs, *a = mAmount.data() + face->width;
    for (int32_t j = 0; j < face->height / 2; ++j) {
        const int32_t g = std::clamp((2 * j + 1 - half) / (2 * half), 0, gh - 1);
        const int32_t g1 = std::min(gh - 1, g + 1);
        const int32_t from = std::min(mSpanFrom[g], mSpanFrom[g1]), to = std::max(mSpanTo[g], mSpanTo[g1]);
        uint8_t *row = face->data[1] + static_cast<ptrdiff_t>(j) * face->stride[1];
        forEachRun(g, g1, from, to, [&](int32_t first, int32_t end) {
            const int32_t x0 = std::max(0, (first - 1) * half), x1 = std::min(pairs, (end + 1) * half);
            const int32_t n = x1 - x0;
            mPixels.spreadRow(mSpread.data(), half, j, x0, x1, a);
            mCells.spreadRow(mFill[1].data(), half, j, x0, x1, c0);
            mCells.spreadRow(mFill[2].data(), half, j, x0, x1, c1);
            for (int32_t i = 0; i < n; ++i) {
                mTarget[2 * i] = c0[i];
                mTarget[2 * i + 1] = c1[i];
                mAmount[2 * i] = mAmount[2 * i + 1] = a[i];
            }
            scaleAmount(2 * n, amount);
            fillTowardRow(mTarget.data(), mAmount.data(), row + 2 * x0, 2 * n);
        });
    }
}

void SpotRemoval::run(Image *face, const FaceGrid &grid, float faceWidth, int32_t level)
{
    const int32_t step = grid.step();
    const float largest = faceWidth * kLargestSpot / static_cast<float>(step);
    mCells.configure(grid.width(), grid.height(), std::clamp(static_cast<int32_t>(std::lround(largest / 4)), 2, 16));
    mPixels.configure(grid.width(), grid.height(), 1);
    skinSums(grid);
    mCells.boxSums(mSkinSums[kPlanes - 1].data(), kCellRadius, mWeightBox.data());
    for (int i = 0; i < 3; ++i) {
        cellMeans(mSkinSums, i, nullptr, mSkinMean[i].data(), kCellRadius);
    }
    // Spots are found on the block minima, against the skin's mean of the same.
    std::swap(mSkinSums[0], mDarkestSums);
    cellMeans(mSkinSums, 0, nullptr, mDarkestMean.data(), kCellRadius);
    std::swap(mSkinSums[0], mDarkestSums);
    const int32_t threshold = kThresholdLow + (kThresholdRise * (100 - level) + 50) / 100;
    if (!findSpots(grid, threshold)) {
        return;
    }
    keepSmall(grid, largest);
    fillSums(grid);
    spread(grid);
    const int32_t amount = std::min(255, kAmountBase + kAmountRise * level / 100);
    fillLuma(face, step, amount);
    fillChroma(face, step, amount);
}

}  // namespace zelto
