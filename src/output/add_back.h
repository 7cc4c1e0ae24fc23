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
// pictures. Per row, kBandTaps values: for u1, the change and the weight in turn, the change of the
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

// The add-back over columns [from, to) of every row of a band. u1 upscales the small picture
// before the changes (read with a weight only); change holds the change of the small picture
// per interpolated row (RowUpscale::selectChange, same size, so one set of taps), which the
// band upscales once instead of each picture apart:
//
//   e      = (h2 - h1 + 128) >> 8        per interpolated row of the pair (h: 256 x a byte)
//   c      = (256 e0 + wy (e1 - e0) + 128) >> 8   the upscaled change, wy of change's row
//   b      = s                                    (no weight)
//   b      = u1 + round((s - u1) * k / 16)        (weight, k as above, halves away from zero)
//   out[x] = clamp(b + c, 0, 255)
//
// Where the small picture did not change, c is 0 and the detail comes out as it went in.
// c differs from u2 - u1 by at most 1 (both round the same bilinear value), so the bytes are
// within 1 of addBackRowRef's on the whole-picture upscales. b lies between u1 and s, so only
// the sum is clamped; at k = 16 b is s, the unweighted form.
//
// On the vector unit each 16 columns take e0 and D = e1 - e0 once per band; per row a running
// t = 256 e0 + wy D (one multiply-accumulate by the change of wy per 8 values) gives c by a
// rounding narrowing shift, and c goes into b by one unsigned-plus-signed saturating add.
// Where some |e| exceeds 127, t leaves 16 bits and c is e0 + ((wy D + 128) >> 8) by a rounding
// doubling multiply, added in 16 bits. The weight is null when unweighted. The same bytes as
// addBackBandRef.
void addBackBand(const RowUpscale &u1, const RowUpscale &change, const RowUpscale *weight, const BandRows &rows,
                 int32_t from, int32_t to);

// Scalar reference, byte by byte from the formula.
void addBackRowRef(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                   int32_t n);
// addBackBand from the formulas, byte by byte; the weighted form's u1 and weight written
// in small pieces (RowUpscale::writeRow).
void addBackBandRef(const RowUpscale &u1, const RowUpscale &change, const RowUpscale *weight, const BandRows &rows,
                    int32_t from, int32_t to);

}  // namespace zelto
