// Sampling taps of the bilinear resizes, shared by the whole-picture resizes and the
// row-by-row upscale of the frame finish.
#pragma once

#include "image/resize_rows.h"

namespace zelto::resize_taps {

// The two source rows of a destination row and the 8-bit weight of the second.
struct RowTap {
    int y0;
    int y1;
    int w;
};

// Luma rows: both taps clamped to [0, srcRows - 1].
RowTap lumaRowTap(int srcRows, int dstRows, int j);
// Chroma rows: both taps clamped to the last chroma row only.
RowTap chromaRowTap(int srcRows, int dstRows, int j);

// Room the table groups of ColumnTaps need for n columns (luma) or pairs (chroma).
inline int groupBaseCount(int n) { return n / 4 + 1; }
inline int tableIndexBytes(int n) { return 8 * n; }

// Column taps of a luma row, dstWidth columns of a srcWidth-wide source.
void buildLumaColumns(resize_rows::ColumnTaps &taps, int srcWidth, int dstWidth);
// Chroma taps as byte offsets of pairs, `pairs` destination pairs of a srcWidth-wide picture;
// the right tap is clamped to the last pair.
void buildChromaColumns(resize_rows::ColumnTaps &taps, int srcWidth, int pairs);

}  // namespace zelto::resize_taps
