// The add-back of one row: the change that the small-scale stages made, upscaled, is added to
// the full-size detail of the frame.
//
//   d      = s - u1                                (no weight)
//   k      = (weight + 8) >> 4                     (weight: detail strength 0..16)
//   d      = round((s - u1) * k / 16)              (halves away from zero)
//   out[x] = clamp(u2 + d, 0, 255)
//
// s is the full-size frame, u1 and u2 the upscaled small picture before and after the changes.
// Weight 255 keeps the whole detail, so where the small picture did not change (u1 == u2) the
// frame comes out as it went in; the rounding is symmetric, so the detail adds no bias.
// Every byte is read before it is written at the same index, so out may be s.
#pragma once

#include <cstdint>

#include "image/row_upscale.h"

namespace zelto {

// 16 bytes per step with 16-bit lanes and saturating narrowing, the rest of the row scalar.
// weight may be null (no weight). Gives the same bytes as addBackRowRef.
void addBackRow(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                int32_t n);

// One output row of the frame finish: the frame row s, the output row, its weight row (or
// null) and the blend weights of its upscaled rows u1 and u2.
struct FinishRow {
    const uint8_t *s;
    uint8_t *out;
    const uint8_t *weight;
    int wy1, wy2;
};

// The same formula over columns [from, to) of `count` (1 or 2) rows of the frame finish whose
// u1 and u2 are blends of the current pairs of two upscales (RowUpscale::select), made as they
// are used instead of read from stored pictures. Two rows of one pair share the loads of the
// pair. Vector steps run from `from`, so a multiple of 16 leaves no scalar head.
void addBackUpscaledRows(const RowUpscale &u1, const RowUpscale &u2, const FinishRow *rows, int count,
                         int32_t from, int32_t to);

// Scalar reference, byte by byte from the formula.
void addBackRowRef(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                   int32_t n);
// Columns [from, n) of one row of addBackUpscaledRows: the upscaled rows written in small pieces, then
// the reference formula.
void addBackUpscaledTail(const RowUpscale &u1, const RowUpscale &u2, const FinishRow &row, int32_t from, int32_t n);

}  // namespace zelto
