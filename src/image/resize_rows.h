// Row kernels of the bilinear resizes (vector code with scalar remainders).
//
// A horizontally interpolated row holds 16-bit values h = (256 - w) s[x0] + w s[x1]; a
// destination row is d = (wy h1 + (256 - wy) h0 + 32768) >> 16 of two such rows.
#pragma once

#include <cstdint>

namespace zelto::resize_rows {

// Horizontal taps per destination column (luma) or pair (chroma, byte offsets). The weight
// is zero where both taps are the same sample, where it has no effect. Columns below
// vectorEnd have x1 == x0 or x1 == x0 + step with x0 + 2 step inside the row, so both taps
// of a column load as one unit.
struct ColumnTaps {
    uint16_t *x0;
    uint16_t *x1;
    uint16_t *w;
    int vectorEnd;
    // On Arm, groups of columns below tableEnd find all their taps among the 16 source bytes
    // from groupBase[g] by table lookups. Luma, 8 columns per group (g = column / 8): the
    // byte indices tableIndex[16 g + k] (x0 - base) and [16 g + 8 + k] (x1 - base) of
    // column 8 g + k. Chroma, 4 pairs per group (g = pair / 4): 32 indices per group, the
    // 16 of the left pairs' bytes then the 16 of the right pairs', each followed by an
    // out-of-range index so that the lookup widens the bytes to 16-bit lanes.
    uint16_t *groupBase;
    uint8_t *tableIndex;
    int tableEnd;
};

// Interpolates one or two source rows (s1 and h1 may be null) over `columns` columns.
void interpolateLuma(const ColumnTaps &taps, int columns, const uint8_t *s0, uint16_t *h0,
                     const uint8_t *s1, uint16_t *h1);
// Chroma: two values per pair, both with the pair's weight.
void interpolateChroma(const ColumnTaps &taps, int pairs, const uint8_t *s0, uint16_t *h0,
                       const uint8_t *s1, uint16_t *h1);

// The change of a row between two pictures: e = (h1 - h0 + 128) >> 8 of the rows that
// interpolateLuma and interpolateChroma would make from s0 and s1, in one pass.
void interpolateLumaChange(const ColumnTaps &taps, int columns, const uint8_t *s0, const uint8_t *s1, int16_t *e);
void interpolateChromaChange(const ColumnTaps &taps, int pairs, const uint8_t *s0, const uint8_t *s1, int16_t *e);

// Blends two interpolated rows of `count` values into d.
void blendRows(const uint16_t *h0, const uint16_t *h1, int wy, int count, uint8_t *d);

// A pair of interpolated rows rearranged so that blending it with any weight costs two
// multiplications per 8 values; worth it when several destination rows share the pair.
struct SplitPair {
    uint16_t *base;      // h0 + 128
    uint16_t *stepHigh;  // floor((h1 - h0) / 256), wrapping
    uint16_t *stepLow;   // (h1 - h0) mod 256
};
void splitRows(const uint16_t *h0, const uint16_t *h1, int count, const SplitPair &out);
void blendSplit(const SplitPair &pair, int wy, int count, uint8_t *d);
// Two destination rows of one split pair.
void blendSplitTwo(const SplitPair &pair, int wyA, uint8_t *dA, int wyB, uint8_t *dB, int count);

}  // namespace zelto::resize_rows
