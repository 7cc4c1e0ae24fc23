#include "aiskin/cell_grid.h"

#include <algorithm>
#include <cstddef>

#include "aiskin/spot_kernels.h"

namespace zelto {
namespace {

// The cell index and 8-bit fraction of pixel x of a picture with `size` pixels per cell, whose
// centre lies at (x + 0.5) / size - 0.5 cells; stepped along a row without a division.
struct CellStep {
    int32_t index, rest, size;
    CellStep(int32_t x, int32_t s) : size(s)
    {
        const int32_t num = 2 * x + 1 - s;  // twice the position times the size
        index = num >= 0 ? num / (2 * s) : -((2 * s - 1 - num) / (2 * s));
        rest = num - index * 2 * s;
    }
    int32_t weight() const { return rest * 256 / (2 * size); }
    void next()
    {
        rest += 2;
        if (rest >= 2 * size) {
            rest -= 2 * size;
            ++index;
        }
    }
};

}  // namespace

size_t cellsWithin(const GridBounds &bounds)
{
    // ceil(w / 2) ceil(h / 2) <= (w h + w + h + 1) / 4 for cells of 2 x 2 or more.
    return (bounds.area + static_cast<size_t>(bounds.width) + static_cast<size_t>(bounds.height) + 1) / 4 + 1;
}

void CellGrid::reserve(const GridBounds &bounds)
{
    mLine.assign(cellsWithin(bounds), 0);
    mBlend.assign(static_cast<size_t>(bounds.width) + 2, 0);
    mColumns.assign(static_cast<size_t>(bounds.width) + 2, 0);
    mZeros.assign(static_cast<size_t>(bounds.width) + 2, 0);
    mWeights.assign(2 * kLargestCellSize, 0);
}

void CellGrid::configure(int32_t width, int32_t height, int32_t cell)
{
    mWidth = width;
    mHeight = height;
    mCell = cell;
    mAcross = (width + cell - 1) / cell;
    mDown = (height + cell - 1) / cell;
}

// The products summed down each column of a cell row first, then across each cell's columns.
void CellGrid::weightedSums(const uint8_t *value, const uint8_t *weight, uint32_t *sums) const
{
    uint32_t *columns = mColumns.data();
    for (int32_t cy = 0; cy < mDown; ++cy) {
        std::fill(columns, columns + mWidth, 0u);
        for (int32_t y = cy * mCell; y < std::min(mHeight, (cy + 1) * mCell); ++y) {
            const uint8_t *w = weight + static_cast<ptrdiff_t>(y) * mWidth;
            if (value != nullptr) {
                accumulateProductsRow(value + static_cast<ptrdiff_t>(y) * mWidth, w, columns, mWidth);
            } else {
                accumulateRow(w, columns, mWidth);
            }
        }
        uint32_t *row = sums + static_cast<ptrdiff_t>(cy) * mAcross;
        for (int32_t x0 = 0, c = 0; x0 < mWidth; x0 += mCell, ++c) {
            const int32_t x1 = std::min(mWidth, x0 + mCell);
            uint32_t sum = 0;
            for (int32_t x = x0; x < x1; ++x) sum += columns[x];
            row[c] = sum;
        }
    }
}

// Running sums along the rows, then down the columns (a running row of sums that takes in
// the line entering the window and gives up the one leaving it): each cell costs the same
// whatever the radius.
void CellGrid::boxSums(const uint32_t *in, int32_t radius, uint32_t *out)
{
    uint32_t *line = mLine.data();
    for (int32_t y = 0; y < mDown; ++y) {
        const uint32_t *row = in + static_cast<ptrdiff_t>(y) * mAcross;
        uint32_t *o = line + static_cast<ptrdiff_t>(y) * mAcross;
        uint32_t sum = 0;
        for (int32_t i = 0; i < std::min(radius, mAcross); ++i) sum += row[i];
        for (int32_t x = 0; x < mAcross; ++x) {
            if (x + radius < mAcross) sum += row[x + radius];
            if (x - radius - 1 >= 0) sum -= row[x - radius - 1];
            o[x] = sum;
        }
    }
    uint32_t *run = mColumns.data();
    const uint32_t *none = mZeros.data();
    std::fill(run, run + mAcross, 0u);
    for (int32_t j = 0; j < std::min(radius, mDown); ++j) {
        slideSumsRow(line + static_cast<ptrdiff_t>(j) * mAcross, none, run, run, mAcross);
    }
    for (int32_t y = 0; y < mDown; ++y) {
        const uint32_t *enter = y + radius < mDown ? line + static_cast<ptrdiff_t>(y + radius) * mAcross : none;
        const uint32_t *leave = y - radius - 1 >= 0 ? line + static_cast<ptrdiff_t>(y - radius - 1) * mAcross : none;
        slideSumsRow(enter, leave, run, out + static_cast<ptrdiff_t>(y) * mAcross, mAcross);
    }
}

void CellGrid::spreadRow(const uint8_t *cells, int32_t scale, int32_t y, int32_t x0, int32_t x1, uint8_t *out)
{
    const int32_t size = mCell * scale;
    const CellStep v(y, size);
    const int32_t top = std::clamp(v.index, 0, mDown - 1), bottom = std::clamp(v.index + 1, 0, mDown - 1);
    const int32_t wy = v.index < 0 ? 0 : (v.index >= mDown - 1 ? 0 : v.weight());
    const uint8_t *a = cells + static_cast<ptrdiff_t>(top) * mAcross;
    const uint8_t *b = cells + static_cast<ptrdiff_t>(bottom) * mAcross;
    uint16_t *blend = mBlend.data();
    // Only the cells that the columns [x0, x1) reach.
    const int32_t i0 = std::clamp(CellStep(x0, size).index, 0, mAcross - 1);
    const int32_t i1 = std::clamp(CellStep(std::max(x0, x1 - 1), size).index + 1, 0, mAcross - 1);
    for (int32_t i = i0; i <= i1; ++i) {
        blend[i] = static_cast<uint16_t>(a[i] * (256 - wy) + b[i] * wy);
    }
    // The weights of the positions within a cell, worked out once for the row: the positions
    // of a row step the rest by 2, so within a cell they take every other weight from the
    // first rest's parity on.
    uint16_t *weights = mWeights.data();
    CellStep h(x0, size);
    const int32_t parity = h.rest & 1;
    for (int32_t k = 0; 2 * k + parity < 2 * size; ++k) weights[k] = static_cast<uint16_t>((2 * k + parity) * 256 / (2 * size));
    int32_t x = x0;
    // Left of the first cell's centre and right of the last one's the first or last cell holds.
    for (; x < x1 && h.index < 0; ++x, h.next()) out[x - x0] = static_cast<uint8_t>((blend[0] * 256u + 32768u) >> 16);
    while (x < x1 && h.index < mAcross - 1) {
        // The rest of the positions within cell h.index.
        const int32_t n = std::min(x1 - x, (2 * size - h.rest + 1) / 2);
        const int32_t a = blend[h.index], d = blend[h.index + 1] - a;
        const uint16_t *wk = weights + h.rest / 2;
        uint8_t *o = out + (x - x0);
        for (int32_t k = 0; k < n; ++k) o[k] = static_cast<uint8_t>((a * 256 + d * wk[k] + 32768) >> 16);
        x += n;
        h.rest += 2 * n;
        if (h.rest >= 2 * size) {
            h.rest -= 2 * size;
            ++h.index;
        }
    }
    const uint8_t last = static_cast<uint8_t>((blend[mAcross - 1] * 256u + 32768u) >> 16);
    for (; x < x1; ++x) out[x - x0] = last;
}

}  // namespace zelto
