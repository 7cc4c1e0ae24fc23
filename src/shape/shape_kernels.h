// The per-pixel sampling of the face-shape warp: one output row at a time, read bilinearly
// from a copy of the face's region.
//
// The displacement field is held on nodes every `cell` pixels (8 for luma, 4 for the chroma
// rows, whose nodes are the luma nodes). `nodes` holds, for node column i of the row (column
// i * cell), the pair (dx, dy) already interpolated between the node rows above and below, in
// 1/16 pixel of the plane, each within +-kMaxNodeShift. For pixel x of the row, with
// i = x / cell, j = x % cell and s = log2(cell):
//   v = nodes[i] (cell - j) + nodes[i + 1] j
//   d = (v + cell / 2 - (v < 0)) >> s      (1/16 pixel, v / cell rounded, halves away from 0,
//                                           so that a mirrored field gives mirrored shifts)
//   p = clamp(16 x + dx, 0, 16 (width - 1)),  q = clamp(16 y + dy, 0, 16 (height - 1))
// and with (ix, fx) = (p >> 4, p & 15), (iy, fy) likewise, the right and lower neighbours
// clamped into the copy, the four samples a, b (row iy) and c, d (row iy + 1) give
//   out = ((a (16 - fx) + b fx) (16 - fy) + (c (16 - fx) + d fx) fy + 128) >> 8.
// Chroma pixels are (V, U) or (U, V) pairs: both bytes share the position.
// A zero field gives the copy's bytes exactly. Pixels first <= x < end of the row are written.
// The node values fit 16-bit lanes: |v| stays below 2^15. Nothing past the copy's last pixel
// is read.
#pragma once

#include <cstdint>

namespace zelto {

struct WarpSource {
    const uint8_t *data = nullptr;
    int32_t stride = 0;  // bytes
    int32_t width = 0;   // pixels (a chroma pixel is two bytes)
    int32_t height = 0;
};

constexpr int32_t kLumaCell = 8;
constexpr int32_t kChromaCell = 4;
constexpr int32_t kLumaShift = 3;    // log2 of the cells
constexpr int32_t kChromaShift = 2;
constexpr int32_t kMaxNodeShift = 4095;  // 1/16 pixel: 255 pixels

// A row's nodes between node rows `upper` and `lower` (count values, dx and dy alike, in
// 1/16 luma pixel, each within +-kMaxNodeShift) at row k of the cell: v = upper (cell - k) +
// lower k, and
//   out = (v + 4 - (v < 0)) >> 3
// v / 8 rounded with halves away from zero: 1/16 pixel of the plane for both luma (cell 8)
// and the halved chroma (cell 4).
void interpolateNodes(const int16_t *upper, const int16_t *lower, int32_t cell, int32_t k, int32_t count,
                      int16_t *out);
void interpolateNodesRef(const int16_t *upper, const int16_t *lower, int32_t cell, int32_t k, int32_t count,
                         int16_t *out);

void warpLumaRow(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out);
void warpChromaRow(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out);

// Scalar references, pixel by pixel; the functions above give the same bytes.
void warpLumaRowRef(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end,
                    uint8_t *out);
void warpChromaRowRef(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end,
                      uint8_t *out);

}  // namespace zelto
