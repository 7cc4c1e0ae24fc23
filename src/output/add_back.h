// The add-back of one row: the change that the small-scale stages made, upscaled, is added to
// the full-size detail of the frame.
//
//   d      = s - u1                                   (no weight)
//   d      = floor((s - u1) * (weight >> 4) / 16)     (weight: 4-bit detail strength)
//   out[x] = clamp(u2 + d, 0, 255)
//
// s is the full-size frame, u1 and u2 the upscaled small picture before and after the changes.
// Every byte is read before it is written at the same index, so out may be s.
#pragma once

#include <cstdint>

#include "image/row_upscale.h"

namespace zelto {

// 16 bytes per step with 16-bit lanes and saturating narrowing, the rest of the row scalar.
// weight may be null (no weight). Gives the same bytes as addBackRowRef.
void addBackRow(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                int32_t n);

// The same for one row of the frame finish, with u1 and u2 the current rows of two upscales
// (RowUpscale::select), blended as they are used instead of read from stored pictures.
void addBackUpscaledRow(const uint8_t *s, const RowUpscale &u1, const RowUpscale &u2, const uint8_t *weight,
                        uint8_t *out, int32_t n);

// Scalar reference, byte by byte from the formula.
void addBackRowRef(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                   int32_t n);
// Columns [from, n) of addBackUpscaledRow: the upscaled rows written in small pieces, then
// the reference formula.
void addBackUpscaledTail(const uint8_t *s, const RowUpscale &u1, const RowUpscale &u2, const uint8_t *weight,
                         uint8_t *out, int32_t from, int32_t n);

}  // namespace zelto
