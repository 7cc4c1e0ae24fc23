/*
 * Makes a bilinear resize one destination row at a time from two source rows kept interpolated
 * across the columns. configure() lays out the tap tables and row buffers, select() brings in the
 * two rows that destination row j needs, and writeRow() blends them vertically with the weight the
 * caller passes. So select() has to run after configure() and before writeRow(), and again
 * whenever usesCurrentPair() is false.
 */
#include "image/row_upscale.h"

#include <cstddef>
#include <utility>

namespace zelto {

void RowUpscale::configure(Plane plane, int srcWidth, int srcRows, int dstWidth, int dstRows)
{
    if (plane == plane_ && srcWidth == srcWidth_ && srcRows == srcRows_ && dstWidth == dstWidth_ &&
        dstRows == dstRows_) {
        // The taps stay valid for equal sizes, but the pixels may be new: -1 matches no row, so
        // the next select() interpolates afresh.
        held_[0] = held_[1] = pairRows_[0] = pairRows_[1] = -1;
        return;
    }
    const int columns = plane == Plane::kLuma ? dstWidth : dstWidth / 2;
    // Bytes per output row. An odd chroma width drops its last byte: 101 gives 50 pairs, 100
    // values.
    const int count = plane == Plane::kLuma ? dstWidth : 2 * columns;
    const size_t n = static_cast<size_t>(columns), v = static_cast<size_t>(count);
    const size_t bases = static_cast<size_t>(resize_taps::groupBaseCount(columns));
    const size_t index = static_cast<size_t>(resize_taps::tableIndexBytes(columns)) / 2;
    // Memory first: if it cannot grow, the sizes stay those of the last configuration.
    if (tapStore_.size() < 3 * n + bases + index) {  // x0, x1, w, group bases, table indices
        tapStore_.resize(3 * n + bases + index);
    }
    if (rowStore_.size() < 5 * v) {
        rowStore_.resize(5 * v);
    }
    plane_ = plane;
    srcWidth_ = srcWidth;
    srcRows_ = srcRows;
    dstWidth_ = dstWidth;
    dstRows_ = dstRows;
    count_ = count;
    uint16_t *t = tapStore_.data();
    taps_ = {t, t + n, t + 2 * n, 0, t + 3 * n, reinterpret_cast<uint8_t *>(t + 3 * n + bases), 0};
    uint16_t *next = rowStore_.data();
    auto take = [&next, v] { return std::exchange(next, next + v); };
    rows_[0] = take();
    rows_[1] = take();
    split_.base = take();
    split_.stepHigh = take();
    split_.stepLow = take();
    if (plane == Plane::kLuma) {
        resize_taps::buildLumaColumns(taps_, srcWidth, dstWidth);
    } else {
        resize_taps::buildChromaColumns(taps_, srcWidth, columns);
    }
    held_[0] = held_[1] = pairRows_[0] = pairRows_[1] = -1;
}

resize_taps::RowTap RowUpscale::tapOf(int j) const
{
    return plane_ == Plane::kLuma ? resize_taps::lumaRowTap(srcRows_, dstRows_, j)
                                  : resize_taps::chromaRowTap(srcRows_, dstRows_, j);
}

bool RowUpscale::usesCurrentPair(int j) const
{
    const resize_taps::RowTap t = tapOf(j);
    return t.y0 == pairRows_[0] && t.y1 == pairRows_[1];
}

void RowUpscale::select(const uint8_t *src, int stride, int j)
{
    const resize_taps::RowTap t = tapOf(j);
    if (t.y0 == pairRows_[0] && t.y1 == pairRows_[1]) {
        return;
    }
    // Keep a held row that the new pair needs in the slot it will be used from.
    if (held_[1] == t.y0 || held_[0] == t.y1) {
        // Going from rows 4, 5 to 5, 6, the swap puts 5 in slot 0 and only 6 is interpolated.
        std::swap(rows_[0], rows_[1]);
        std::swap(held_[0], held_[1]);
    }
    if (held_[0] != t.y0) {
        interpolate(src, stride, t.y0, rows_[0]);
        held_[0] = t.y0;
    }
    // At an edge both taps can name one row: 2 source rows to 4 gives y0 = y1 = 0 and weight 64
    // for j = 0. Blending the row with itself cancels the weight.
    const uint16_t *h1 = rows_[0];
    if (t.y1 != t.y0) {
        if (held_[1] != t.y1) {
            interpolate(src, stride, t.y1, rows_[1]);
            held_[1] = t.y1;
        }
        h1 = rows_[1];
    }
    pairRows_[0] = t.y0;
    pairRows_[1] = t.y1;
    bottom_ = h1;
#ifndef ZELTO_FORCE_SCALAR
    // The split depends on both rows, so it is redone at a pair change even if both were already
    // held.
    resize_rows::splitRows(rows_[0], h1, count_, split_);
#endif
}

#ifndef ZELTO_FORCE_SCALAR

void RowUpscale::interpolate(const uint8_t *src, int stride, int y, uint16_t *h) const
{
    const uint8_t *row = src + static_cast<ptrdiff_t>(y) * stride;
    if (plane_ == Plane::kLuma) {
        resize_rows::interpolateLuma(taps_, count_, row, h, nullptr, nullptr);
    } else {
        resize_rows::interpolateChroma(taps_, count_ / 2, row, h, nullptr, nullptr);
    }
}

void RowUpscale::writeRow(int from, int to, int wy, uint8_t *out) const
{
    const resize_rows::SplitPair rest{split_.base + from, split_.stepHigh + from, split_.stepLow + from};
    resize_rows::blendSplit(rest, wy, to - from, out);
}

#else

// h = (256 - w) s[x0] + w s[x1] per value; chroma: both bytes of a pair with its weight.
void RowUpscale::interpolate(const uint8_t *src, int stride, int y, uint16_t *h) const
{
    const uint8_t *s = src + static_cast<ptrdiff_t>(y) * stride;
    const int values = plane_ == Plane::kLuma ? 1 : 2;
    for (int i = 0; i < count_ / values; ++i) {
        const int w = taps_.w[i];
        for (int k = 0; k < values; ++k) {
            // At most 256 * 255 = 65280, which fits uint16_t.
            h[values * i + k] = static_cast<uint16_t>((256 - w) * s[taps_.x0[i] + k] + w * s[taps_.x1[i] + k]);
        }
    }
}

void RowUpscale::writeRow(int from, int to, int wy, uint8_t *out) const
{
    for (int i = from; i < to; ++i) {
        // Rows carry a factor of 256 and the weights add another, hence the shift by 16, with
        // 32768 as half. Pixels 100 and 200 at wy 64: 64 * 51200 + 192 * 25600 + 32768 = 8224768,
        // giving 125.
        out[i - from] = static_cast<uint8_t>((wy * bottom_[i] + (256 - wy) * rows_[0][i] + 32768) >> 16);
    }
}

#endif

}  // namespace zelto
