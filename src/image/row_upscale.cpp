/*
 * Turns two source rows into blended destination rows in two passes: horizontal interpolation into
 * 16-bit rows, then a vertical blend by weight. configure lays out the tap tables and row buffers
 * and must come first; a select or selectChange then makes a row pair current, and writeRow blends
 * it. Two row slots act as a small cache keyed by source row number and byte range, so
 * neighbouring destination rows rarely interpolate both rows again. The vector build can also hold
 * the pair in split form, which writeRow prefers while splitHeld_ is set.
 */
#include "image/row_upscale.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zelto {

void RowUpscale::configure(Plane plane, int srcWidth, int srcRows, int dstWidth, int dstRows)
{
    if (plane == plane_ && srcWidth == srcWidth_ && srcRows == srcRows_ && dstWidth == dstWidth_ &&
        dstRows == dstRows_) {
        // Equal sizes keep the taps but still drop the held rows: slots are keyed by row number
        // alone, so rows of an earlier picture would otherwise pass for the new one's. No tap
        // yields row -1, so it matches nothing.
        held_[0] = held_[1] = pairRows_[0] = pairRows_[1] = -1;
        splitHeld_ = false;
        return;
    }
    // Taps count columns for luma and pairs for chroma, while count is in bytes of output. A
    // chroma width of 101 gives 50 pairs and 100 values.
    const int columns = plane == Plane::kLuma ? dstWidth : dstWidth / 2;
    const int count = plane == Plane::kLuma ? dstWidth : 2 * columns;
    const size_t n = static_cast<size_t>(columns), v = static_cast<size_t>(count);
    const size_t bases = static_cast<size_t>(resize_taps::groupBaseCount(columns));
    // The table indices are bytes kept in a store of 16-bit units, hence the half. For 100 luma
    // columns the store needs 300 + 26 + 400 = 726 units.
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
    splitHeld_ = false;
}

// Doubling 4 luma rows to 8, rows 1 and 2 both blend source rows 0 and 1, with weights 64 and 192,
// so one pair serves both.
resize_taps::RowTap RowUpscale::tapOf(int j) const
{
    return plane_ == Plane::kLuma ? resize_taps::lumaRowTap(srcRows_, dstRows_, j)
                                  : resize_taps::chromaRowTap(srcRows_, dstRows_, j);
}

// Compares row numbers only; a true result does not say which bytes of the pair have been
// interpolated.
bool RowUpscale::usesCurrentPair(int j) const
{
    const resize_taps::RowTap t = tapOf(j);
    return t.y0 == pairRows_[0] && t.y1 == pairRows_[1];
}

template <typename InterpolateRow>
void RowUpscale::selectPair(int j, int from, int to, InterpolateRow interpolateRow)
{
    // Rounding down keeps the start on a table group for both planes, as tapsFrom requires: 37
    // becomes 32, which is luma group 4 or, as pair 16, chroma group 4.
    from &= ~15;
    const resize_taps::RowTap t = tapOf(j);
    if (t.y0 == pairRows_[0] && t.y1 == pairRows_[1] && pairFrom_ <= from && pairTo_ >= to) {
        return;
    }
    // Keep a held row that the new pair needs in the slot it will be used from.
    if (held_[1] == t.y0 || held_[0] == t.y1) {
        std::swap(rows_[0], rows_[1]);
        std::swap(held_[0], held_[1]);
        std::swap(heldFrom_[0], heldFrom_[1]);
        std::swap(heldTo_[0], heldTo_[1]);
    }
    auto take = [&](int k, int y) {
        if (!holds(k, y, from, to)) {
            interpolateRow(y, rows_[k], from, to);
            held_[k] = y;
            // The new range replaces the old one and is not merged with it: a row held over [0,
            // 64) and asked for over [32, 128) is afterwards held over [32, 128) only.
            heldFrom_[k] = from;
            heldTo_[k] = to;
        }
    };
    take(0, t.y0);
    // When both taps clamp to one row, top and bottom share slot 0 and slot 1 is left alone. This
    // pointer is read after the swap, since the swap exchanges the buffers.
    const uint16_t *h1 = rows_[0];
    if (t.y1 != t.y0) {
        take(1, t.y1);
        h1 = rows_[1];
    }
    pairRows_[0] = t.y0;
    pairRows_[1] = t.y1;
    pairFrom_ = from;
    pairTo_ = to;
    bottom_ = h1;
    // A split made from the previous pair must not reach writeRow.
    splitHeld_ = false;
}

void RowUpscale::select(const uint8_t *src, int stride, int j, int from, int to)
{
    selectPair(j, from, to,
               [&](int y, uint16_t *h, int f, int t) { interpolate(src, stride, y, h, f, t); });
}

// The int16_t changes share the buffers of the interpolated rows, and a slot does not record which
// kind it holds. Changing kind, or pictures, needs a configure call first to empty the slots.
void RowUpscale::selectChange(const uint8_t *before, const uint8_t *after, int stride, int j, int from, int to)
{
    selectPair(j, from, to, [&](int y, uint16_t *h, int f, int t) {
        interpolateChange(before, after, stride, y, reinterpret_cast<int16_t *>(h), f, t);
    });
}

void RowUpscale::select(const uint8_t *src, int stride, int j)
{
#ifdef ZELTO_FORCE_SCALAR
    select(src, stride, j, 0, count_);
#else
    // Read before the call below, which overwrites the pair and its range. A pair chosen earlier
    // by a ranged select may cover the whole row yet have no split, so splitHeld_ is tested as
    // well.
    const bool same = usesCurrentPair(j) && pairFrom_ == 0 && pairTo_ >= count_;
    select(src, stride, j, 0, count_);
    if (!same || !splitHeld_) {
        resize_rows::splitRows(rows_[0], bottom_, count_, split_);
        splitHeld_ = true;
    }
#endif
}

#ifndef ZELTO_FORCE_SCALAR

namespace {

// The column taps from column (luma) or pair (chroma) c0 on, for `columns` of them; c0 is a
// multiple of the table groups (8 columns, 4 pairs), so their tables shift with it.
resize_rows::ColumnTaps tapsFrom(const resize_rows::ColumnTaps &taps, int c0, int columns, bool luma)
{
    const int group = luma ? 8 : 4;
    resize_rows::ColumnTaps t = taps;
    // Only the table pointers advance; x0 and x1 still hold offsets from the start of the source
    // row, so callers pass the row pointer unshifted.
    t.x0 += c0;
    t.x1 += c0;
    t.w += c0;
    t.groupBase += c0 / group;
    // A luma group has 16 index bytes for 8 columns, a chroma group 32 for 4 pairs.
    t.tableIndex += (luma ? 2 : 8) * c0;
    // The ends are counted from c0 and cut to whole groups: with vectorEnd 96, c0 32 and 50 luma
    // columns, 64 is clamped to 48.
    t.vectorEnd = std::clamp(taps.vectorEnd - c0, 0, columns - columns % group);
    t.tableEnd = std::clamp(taps.tableEnd - c0, 0, t.vectorEnd);
    return t;
}

}  // namespace

void RowUpscale::interpolate(const uint8_t *src, int stride, int y, uint16_t *h, int from, int to) const
{
    const uint8_t *row = src + static_cast<ptrdiff_t>(y) * stride;
    if (plane_ == Plane::kLuma) {
        resize_rows::interpolateLuma(tapsFrom(taps_, from, to - from, true), to - from, row, h + from, nullptr,
                                     nullptr);
    } else {
        // An odd end rounds up so that the last pair is made whole; from is already even here.
        const int c0 = from / 2, c1 = (to + 1) / 2;
        resize_rows::interpolateChroma(tapsFrom(taps_, c0, c1 - c0, false), c1 - c0, row, h + 2 * c0, nullptr,
                                       nullptr);
    }
}

void RowUpscale::interpolateChange(const uint8_t *before, const uint8_t *after, int stride, int y, int16_t *e,
                                   int from, int to) const
{
    const ptrdiff_t at = static_cast<ptrdiff_t>(y) * stride;
    if (plane_ == Plane::kLuma) {
        resize_rows::interpolateLumaChange(tapsFrom(taps_, from, to - from, true), to - from, before + at, after + at,
                                           e + from);
    } else {
        const int c0 = from / 2, c1 = (to + 1) / 2;
        resize_rows::interpolateChromaChange(tapsFrom(taps_, c0, c1 - c0, false), c1 - c0, before + at, after + at,
                                             e + 2 * c0);
    }
}

void RowUpscale::writeRow(int from, int to, int wy, uint8_t *out) const
{
    if (!splitHeld_) {
        resize_rows::blendRows(rows_[0] + from, bottom_ + from, wy, to - from, out);
        return;
    }
    // Source pointers shift by from but out does not, so the first byte written is out[0].
    const resize_rows::SplitPair rest{split_.base + from, split_.stepHigh + from, split_.stepLow + from};
    resize_rows::blendSplit(rest, wy, to - from, out);
}

#else

// h = (256 - w) s[x0] + w s[x1] per value; chroma: both bytes of a pair with its weight.
void RowUpscale::interpolate(const uint8_t *src, int stride, int y, uint16_t *h, int from, int to) const
{
    const uint8_t *s = src + static_cast<ptrdiff_t>(y) * stride;
    const int values = plane_ == Plane::kLuma ? 1 : 2;
    for (int i = from / values; i < (to + values - 1) / values; ++i) {
        const int w = taps_.w[i];
        for (int k = 0; k < values; ++k) {
            // The weights sum to 256, so the largest value is 256 * 255 = 65280, which fits 16
            // bits.
            h[values * i + k] = static_cast<uint16_t>((256 - w) * s[taps_.x0[i] + k] + w * s[taps_.x1[i] + k]);
        }
    }
}

// e = (h(after) - h(before) + 128) >> 8 per value, h as above.
void RowUpscale::interpolateChange(const uint8_t *before, const uint8_t *after, int stride, int y, int16_t *e,
                                   int from, int to) const
{
    const ptrdiff_t at = static_cast<ptrdiff_t>(y) * stride;
    const int values = plane_ == Plane::kLuma ? 1 : 2;
    for (int i = from / values; i < (to + values - 1) / values; ++i) {
        const int w = taps_.w[i];
        for (int k = 0; k < values; ++k) {
            auto h = [&](const uint8_t *s) { return (256 - w) * s[at + taps_.x0[i] + k] + w * s[at + taps_.x1[i] + k]; };
            // Adding 128 rounds to nearest. With w = 64, before 10 and 20, after 30 and 20: (7040
            // - 3200 + 128) >> 8 = 15.
            e[values * i + k] = static_cast<int16_t>((h(after) - h(before) + 128) >> 8);
        }
    }
}

void RowUpscale::writeRow(int from, int to, int wy, uint8_t *out) const
{
    for (int i = from; i < to; ++i) {
        // Both passes scale by 256, so the shift is 16 and 32768 is one half. With wy = 64, top
        // 25600 (100) and bottom 51200 (200) give 125.
        out[i - from] = static_cast<uint8_t>((wy * bottom_[i] + (256 - wy) * rows_[0][i] + 32768) >> 16);
    }
}

#endif

}  // namespace zelto
