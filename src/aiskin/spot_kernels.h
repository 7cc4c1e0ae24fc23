// Per-pixel kernels of the local face corrections (spot removal, under-eye lightening).
#pragma once

#include <cstdint>

namespace zelto {

// 2 x 2 block means of a plane: dst[y][x] = (sum of src rows 2y, 2y + 1, columns 2x, 2x + 1
// + 2) >> 2, for a w x h destination.
void halvePlane(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h);

// 2 x 2 block minima: dst[y][x] = the least of src rows 2y, 2y + 1, columns 2x, 2x + 1. A dark
// spot smaller than a block keeps its full depth here, where the mean would dilute it.
void minHalvePlane(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h);

// Spot weight of one row: how far the pixel lies below its background by more than the
// threshold, full at threshold + 2 levels, times the skin weight:
// weight = round(min(255, 128 * max(0, background - luma - threshold)) * skin / 255).
void spotWeightRow(const uint8_t *luma, const uint8_t *background, const uint8_t *skin, uint8_t threshold,
                   uint8_t *weight, int32_t count);

// Moves each byte toward its target by amount / 256 of the distance, rounded halves away from
// zero: row += q(amount * (target - row)), q(p) = sign(p) ((|p| + 128) >> 8). The result lies
// between the byte and its target.
void fillTowardRow(const uint8_t *target, const uint8_t *amount, uint8_t *row, int32_t count);

// Adds a signed offset in sixteenths of a level: row = clamp(row + ((offset + 8) >> 4), 0, 255),
// the shift rounding toward minus infinity.
void addOffsetRow(const int16_t *offset, uint8_t *row, int32_t count);

// Scalar references, element by element from the formulas; same bytes as the above.
void halvePlaneRef(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h);
void minHalvePlaneRef(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h);
void spotWeightRowRef(const uint8_t *luma, const uint8_t *background, const uint8_t *skin, uint8_t threshold,
                      uint8_t *weight, int32_t count);
void fillTowardRowRef(const uint8_t *target, const uint8_t *amount, uint8_t *row, int32_t count);
void addOffsetRowRef(const int16_t *offset, uint8_t *row, int32_t count);

}  // namespace zelto
