#include "aiskin/cell_grid.h"

#include <algorithm>
#include <cstddef>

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

void CellGrid::reserve(int32_t gridWidth, int32_t gridHeight)
{
    mLine.assign(static_cast<size_t>(gridWidth / 2 + 1) * static_cast<size_t>(gridHeight / 2 + 1), 0);
    mBlend.assign(static_cast<size_t>(gridWidth) + 2, 0);
    mProducts.assign(static_cast<size_t>(gridWidth) + 2, 0);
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

void CellGrid::weightedSums(const uint8_t *value, const uint8_t *weight, uint32_t *sums) const
{
    std::fill(sums, sums + count(), 0u);
    uint16_t *products = mProducts.data();
    for (int32_t y = 0; y < mHeight; ++y) {
        uint32_t *row = sums + static_cast<ptrdiff_t>(y / mCell) * mAcross;
        const uint8_t *w = weight + static_cast<ptrdiff_t>(y) * mWidth;
        if (value != nullptr) {
            const uint8_t *v = value + static_cast<ptrdiff_t>(y) * mWidth;
            for (int32_t x = 0; x < mWidth; ++x) products[x] = static_cast<uint16_t>(v[x] * w[x]);
        } else {
            for (int32_t x = 0; x < mWidth; ++x) products[x] = w[x];
        }
        for (int32_t x0 = 0, c = 0; x0 < mWidth; x0 += mCell, ++c) {
            const int32_t x1 = std::min(mWidth, x0 + mCell);
            uint32_t sum = 0;
            for (int32_t x = x0; x < x1; ++x) sum += products[x];
            row[c] += sum;
        }
    }
}

// Running sums along the rows, then down the columns: each cell costs the same whatever the
// radius.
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
    for (int32_t x = 0; x < mAcross; ++x) {
        uint32_t sum = 0;
        for (int32_t j = 0; j < std::min(radius, mDown); ++j) sum += line[static_cast<ptrdiff_t>(j) * mAcross + x];
        for (int32_t y = 0; y < mDown; ++y) {
            if (y + radius < mDown) sum += line[static_cast<ptrdiff_t>(y + radius) * mAcross + x];
            if (y - radius - 1 >= 0) sum -= line[static_cast<ptrdiff_t>(y - radius - 1) * mAcross + x];
            out[static_cast<ptrdiff_t>(y) * mAcross + x] = sum;
        }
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
    // The weights of the positions within a cell, worked out once for the row.
    uint16_t *weights = mWeights.data();
    for (int32_t r = 0; r < 2 * size; ++r) weights[r] = static_cast<uint16_t>(r * 256 / (2 * size));
    CellStep h(x0, size);
    for (int32_t x = x0; x < x1; ++x, h.next()) {
        uint32_t value;
        if (h.index < 0) {
            value = blend[0] * 256u;
        } else if (h.index >= mAcross - 1) {
            value = blend[mAcross - 1] * 256u;
        } else {
            const uint32_t wx = weights[h.rest];
            value = blend[h.index] * (256u - wx) + blend[h.index + 1] * wx;
        }
        out[x - x0] = static_cast<uint8_t>((value + 32768u) >> 16);
    }
}

}  // namespace zelto
