// The destination rows of a bilinear resize of one plane, made one at a time, for a caller
// that uses each row at once instead of storing the resized picture (the frame finish).
// The bytes are those of resizeGrey (luma) and of the chroma plane of resizeYuv420.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/resize_rows.h"
#include "image/resize_taps.h"

namespace zelto {

class RowUpscale {
public:
    enum class Plane { kLuma, kChroma };

    // Sizes the tables for a srcWidth x srcRows plane (chroma: the picture's width and its
    // chroma rows) resized to dstWidth x dstRows; memory grows only when the sizes grow, and
    // the column taps are rebuilt only when the sizes change.
    void configure(Plane plane, int srcWidth, int srcRows, int dstWidth, int dstRows);

    // Makes the source row pair of destination row j current: its rows are interpolated (a
    // row already held is kept) and, on the vector unit, rearranged as a split pair. Source
    // row y starts at src + y * stride.
    void select(const uint8_t *src, int stride, int j);
    // The same without the split pair, for destination bytes [from, to) only (from rounded
    // down to a multiple of 16): writeRow and rows() are valid there. A row is kept while it
    // covers the bytes asked for.
    void select(const uint8_t *src, int stride, int j, int from, int to);
    // The same for the change between two pictures of the plane's size: the current pair
    // holds e = (h(after) - h(before) + 128) >> 8 of each source row instead of h, read by
    // changeTop() and changeBottom(). An upscale serves either select or selectChange.
    void selectChange(const uint8_t *before, const uint8_t *after, int stride, int j, int from, int to);
    // Whether destination row j blends the current pair, and its weight there.
    bool usesCurrentPair(int j) const;
    int weightOf(int j) const { return tapOf(j).w; }

    // Bytes [from, to) of the current pair blended with weight wy, written to out[0, to - from).
    void writeRow(int from, int to, int wy, uint8_t *out) const;

    // Bytes held for tables and rows.
    size_t storageBytes() const { return (tapStore_.capacity() + rowStore_.capacity()) * sizeof(uint16_t); }
    // The current row pair split for the blend (vector build, after a whole-row select).
    const resize_rows::SplitPair &split() const { return split_; }
    // The interpolated rows of the current pair, top and bottom.
    const uint16_t *top() const { return rows_[0]; }
    const uint16_t *bottom() const { return bottom_; }
    // The change rows of the current pair (after selectChange), top and bottom.
    const int16_t *changeTop() const { return reinterpret_cast<const int16_t *>(rows_[0]); }
    const int16_t *changeBottom() const { return reinterpret_cast<const int16_t *>(bottom_); }

private:
    resize_taps::RowTap tapOf(int j) const;
    // Makes the pair of destination row j current over [from, to), rows made by
    // interpolateRow(y, row) where not held.
    template <typename InterpolateRow>
    void selectPair(int j, int from, int to, InterpolateRow interpolateRow);
    // Destination values [from, to) of source row y into h.
    void interpolate(const uint8_t *src, int stride, int y, uint16_t *h, int from, int to) const;
    // The change of source row y between before and after into e over [from, to).
    void interpolateChange(const uint8_t *before, const uint8_t *after, int stride, int y, int16_t *e, int from,
                           int to) const;
    // Whether slot k holds source row y over [from, to).
    bool holds(int k, int y, int from, int to) const
    {
        return held_[k] == y && heldFrom_[k] <= from && heldTo_[k] >= to;
    }

    Plane plane_ = Plane::kLuma;
    int srcWidth_ = 0, srcRows_ = 0, dstWidth_ = 0, dstRows_ = 0, count_ = 0;
    std::vector<uint16_t> tapStore_, rowStore_;
    resize_rows::ColumnTaps taps_{};
    uint16_t *rows_[2] = {};
    int held_[2] = {-1, -1};
    int heldFrom_[2] = {0, 0}, heldTo_[2] = {0, 0};
    int pairRows_[2] = {-1, -1};
    int pairFrom_ = 0, pairTo_ = 0;
    bool splitHeld_ = false;  // split_ is the current pair's, over the whole row
    const uint16_t *bottom_ = nullptr;  // the interpolated row y1 (rows_[0] holds y0)
    resize_rows::SplitPair split_{};
};

}  // namespace zelto
