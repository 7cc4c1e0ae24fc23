// Coarse cells over a grid: weighted sums per cell, box sums over neighbouring cells, and the
// bilinear spread of per-cell values back to any finer scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelto {

// Cells and scales are such that a cell covers at most this many pixels of the finest
// picture a row is spread to (16-pixel cells of a grid of 8 x 8 blocks).
constexpr int32_t kLargestCellSize = 128;

// The largest grid that a frame's faces are corrected on: sides up to `width` x `height`
// and at most `area` pixels in all.
struct GridBounds {
    int32_t width = 0, height = 0;
    size_t area = 0;
};

// How many cells of 2 x 2 pixels or more a grid within `bounds` can hold.
size_t cellsWithin(const GridBounds &bounds);

class CellGrid {
public:
    // Room for any cells over a grid within `bounds` (box sums: cells of at least 2 x 2).
    void reserve(const GridBounds &bounds);
    // Cells of `cell` x `cell` pixels over a width x height grid.
    void configure(int32_t width, int32_t height, int32_t cell);

    int32_t cell() const { return mCell; }
    int32_t cellsAcross() const { return mAcross; }
    int32_t cellsDown() const { return mDown; }
    int32_t count() const { return mAcross * mDown; }

    // sums[c] = sum over the pixels of cell c of value * weight (weight alone when value is null).
    void weightedSums(const uint8_t *value, const uint8_t *weight, uint32_t *sums) const;
    // out[c] = sum of in over the cells within radius cells of c (fewer at the border).
    void boxSums(const uint32_t *in, int32_t radius, uint32_t *out);
    // Row y of a picture whose pixels are `scale` times finer than the grid's, columns
    // [x0, x1): the per-cell values interpolated bilinearly between cell centres. A cell may
    // cover at most kLargestCellSize pixels of that picture.
    void spreadRow(const uint8_t *cells, int32_t scale, int32_t y, int32_t x0, int32_t x1, uint8_t *out);

private:
    int32_t mWidth = 0, mHeight = 0, mCell = 2, mAcross = 0, mDown = 0;
    std::vector<uint32_t> mLine;
    std::vector<uint16_t> mBlend;
    mutable std::vector<uint32_t> mColumns;  // per column: the sums of a cell row, or a window's
    std::vector<uint32_t> mZeros;            // a line that adds nothing
    std::vector<uint16_t> mWeights;           // the weights within a cell, per spread row
};

}  // namespace zelto
