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

// 16 bytes per step with saturating byte arithmetic (16-bit lanes for the weighted product),
// the rest of the row scalar.
// weight may be null (no weight). Gives the same bytes as addBackRowRef.
void addBackRow(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                int32_t n);

// A band of output rows of the frame finish that blend the same source row pair in each of
// their upscales (RowUpscale::select), made as they are used instead of read from stored
// pictures. Per row, kBandTaps values: for u1, u2 and the weight in turn, the change of the
// upscale's blend weight wy from the row before (from 0 for the first row) and 128 wy.
constexpr int kBandTaps = 8;
struct BandRows {
    const uint8_t *s;  // the frame's first row of the band
    int32_t sStride;
    uint8_t *out;  // the output's first row of the band
    int32_t outStride;
    const int16_t *taps;
    int32_t count;
};

// The add-back over columns [from, to) of every row of a band, u1 and u2 the upscales before
// and after the changes, the weight upscale null when unweighted. On the vector unit each 16
// columns split the row pairs once and keep a running numerator per upscale over the rows
// (wy Dh grows by the change of wy, (wy Dl) >> 8 is one fixed-point multiply), the add-back
// in bytes with saturating arithmetic; the same bytes as addBackBandRef.
void addBackBand(const RowUpscale &u1, const RowUpscale &u2, const RowUpscale *weight, const BandRows &rows,
                 int32_t from, int32_t to);

// Scalar reference, byte by byte from the formula.
void addBackRowRef(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                   int32_t n);
// addBackBand from the formulas: each row's upscaled rows written in small pieces (the blend
// of the current pairs), then addBackRowRef.
void addBackBandRef(const RowUpscale &u1, const RowUpscale &u2, const RowUpscale *weight, const BandRows &rows,
                    int32_t from, int32_t to);

}  // namespace zelto
