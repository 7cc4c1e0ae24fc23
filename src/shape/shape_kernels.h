// The per-pixel sampling of the face-shape warp: one output row at a time, read bilinearly
// from a copy of the face's region.
//
// The displacement field is held on nodes every `cell` pixels (8 for luma, 4 for the chroma
// rows, whose nodes are the luma nodes). `nodes` holds, for node column i of the row (column
// i * cell), the pair (dx, dy) already interpolated between the node rows above and below, in
// 1/256 pixel times cell (the vertical weights add up to cell). For pixel x of the row, with
// i = x / cell and j = x % cell:
//   D = nodes[i] (cell - j) + nodes[i + 1] j
//   d = (D + 2^(s - 1)) >> s          (1/16 pixel; s = 10 for luma, 9 for the halved chroma)
//   p = clamp(16 x + dx, 0, 16 (width - 1)),  q = clamp(16 y + dy, 0, 16 (height - 1))
// and with (ix, fx) = (p >> 4, p & 15), (iy, fy) likewise, the right and lower neighbours
// clamped into the copy, the four samples a, b (row iy) and c, d (row iy + 1) give
//   out = ((a (16 - fx) + b fx) (16 - fy) + (c (16 - fx) + d fx) fy + 128) >> 8.
// Chroma pixels are (V, U) or (U, V) pairs: both bytes share the position.
// A zero field gives the copy's bytes exactly. Pixels first <= x < end of the row are written.
// The byte after the copy's last luma pixel, and the two after its last chroma pair, must be
// readable: the vector rows load each sample with its right neighbour, whose weight is 0 at
// the last column.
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
constexpr int32_t kLumaShift = 10;
constexpr int32_t kChromaShift = 9;

void warpLumaRow(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out);
void warpChromaRow(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out);

// Scalar references, pixel by pixel; the functions above give the same bytes.
void warpLumaRowRef(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t first, int32_t end,
                    uint8_t *out);
void warpChromaRowRef(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t first, int32_t end,
                      uint8_t *out);

}  // namespace zelto
