// Bilinear resizes of byte planes and YUV 4:2:0 semi-planar images.
//
// Each destination row blends two horizontally interpolated source rows (resize_rows.h).
// An interpolated row is kept while consecutive destination rows need it, so each source
// row is interpolated at most once per call; a pair of rows shared by three or more
// destination rows (enlarging) is first rearranged for a cheaper blend, which then makes
// two destination rows per pass.
#include "image/resize.h"

#ifndef ZELTO_FORCE_SCALAR

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "image/resize_rows.h"
#include "image/resize_taps.h"

namespace zelto {
namespace {

using resize_rows::ColumnTaps;
using resize_rows::SplitPair;
using resize_taps::RowTap;
using resize_taps::buildChromaColumns;
using resize_taps::buildLumaColumns;
using resize_taps::chromaRowTap;
using resize_taps::lumaRowTap;

// The calling thread's scratch block; it only grows, so a thread that resizes the same sizes
// frame after frame allocates on its first frame only.
uint16_t *threadScratch(size_t count)
{
    thread_local std::unique_ptr<uint16_t[]> block;
    thread_local size_t capacity = 0;
    if (count > capacity) {
        block.reset(new (std::nothrow) uint16_t[count]);
        capacity = block ? count : 0;
    }
    return block.get();
}

// The tables, the two interpolated rows and a split pair, in one block of the thread's scratch.
struct Workspace {
    uint16_t *block = nullptr;
    ColumnTaps taps{};
    uint16_t *rows[2] = {};
    SplitPair split{};

    bool allocate(int columns, int values)
    {
        const size_t n = static_cast<size_t>(columns), v = static_cast<size_t>(values);
        const size_t bases = static_cast<size_t>(resize_taps::groupBaseCount(columns));
        const size_t index = static_cast<size_t>(resize_taps::tableIndexBytes(columns)) / 2;
        block = threadScratch(3 * n + bases + index + 5 * v);
        if (block == nullptr) {
            return false;
        }
        uint16_t *next = block;
        auto take = [&next](size_t count) { return std::exchange(next, next + count); };
        taps = {take(n), take(n), take(n), 0, take(bases), reinterpret_cast<uint8_t *>(take(index)), 0};
        rows[0] = take(v);
        rows[1] = take(v);
        split = {take(v), take(v), take(v)};
        return true;
    }
};

// Source rows y0 and y1 (interpolated) for the current destination row. Rows are kept
// between destination rows and only interpolated when not already held; the interpolate
// callback fills one or two rows at once.
class RowPair {
public:
    explicit RowPair(uint16_t *const rows[2]) : mRows{rows[0], rows[1]} {}

    template <typename Interpolate>
    void select(int y0, int y1, Interpolate interpolate)
    {
        if (mHeld[1] == y0 || mHeld[0] == y1) {
            std::swap(mRows[0], mRows[1]);
            std::swap(mHeld[0], mHeld[1]);
        }
        const bool need0 = mHeld[0] != y0, need1 = y1 != y0 && mHeld[1] != y1;
        if (need0 && need1) {
            interpolate(y0, mRows[0], y1, mRows[1]);
        } else if (need0 || need1) {
            interpolate(need0 ? y0 : y1, mRows[need0 ? 0 : 1], -1, nullptr);
        }
        mHeld[0] = y0;
        if (y1 != y0) {
            mHeld[1] = y1;
        }
    }
    const uint16_t *top() const { return mRows[0]; }
    const uint16_t *bottom(int y0, int y1) const { return y1 == y0 ? mRows[0] : mRows[1]; }

private:
    uint16_t *mRows[2];
    int mHeld[2] = {-1, -1};
};

// Destination rows [first, end) of `count` values each: row j at dst + j * stride.
template <typename TapOf, typename Interpolate>
void resizeRows(Workspace &work, int first, int end, int count, uint8_t *dst, int stride, TapOf tapOf,
                Interpolate interpolate)
{
    RowPair rows(work.rows);
    for (int j = first; j < end;) {
        const RowTap t = tapOf(j);
        int run = 1;
        while (j + run < end && tapOf(j + run).y0 == t.y0 && tapOf(j + run).y1 == t.y1) {
            ++run;
        }
        rows.select(t.y0, t.y1, interpolate);
        const uint16_t *h0 = rows.top(), *h1 = rows.bottom(t.y0, t.y1);
        auto rowAt = [&](int k) { return dst + static_cast<ptrdiff_t>(k) * stride; };
        if (run >= 3) {
            resize_rows::splitRows(h0, h1, count, work.split);
            int k = j;
            for (; k + 2 <= j + run; k += 2) {
                resize_rows::blendSplitTwo(work.split, tapOf(k).w, rowAt(k), tapOf(k + 1).w, rowAt(k + 1), count);
            }
            if (k < j + run) {
                resize_rows::blendSplit(work.split, tapOf(k).w, count, rowAt(k));
            }
        } else {
            for (int k = j; k < j + run; ++k) {
                resize_rows::blendRows(h0, h1, tapOf(k).w, count, rowAt(k));
            }
        }
        j += run;
    }
}

// Luma rows [firstRow, endRow) of the resize with the prepared column taps, or with taps
// built here when there are none; the arguments are checked.
int lumaRows(const ColumnTaps *prepared, const Image *src, Image *dst, int firstRow, int endRow)
{
    const int sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, dh);
    if (sw <= 0 || sh <= 0 || dw <= 0 || firstRow >= endRow) {
        return 0;
    }
    Workspace work;
    if (!work.allocate(dw, dw)) {
        return 5;
    }
    if (prepared == nullptr) {
        buildLumaColumns(work.taps, sw, dw);
    }
    const ColumnTaps &taps = prepared != nullptr ? *prepared : work.taps;
    auto row = [src](int y) { return y < 0 ? nullptr : src->data[0] + static_cast<ptrdiff_t>(y) * src->stride[0]; };
    resizeRows(
        work, firstRow, endRow, dw, dst->data[0], dst->stride[0], [sh, dh](int j) { return lumaRowTap(sh, dh, j); },
        [&](int y0, uint16_t *h0, int y1, uint16_t *h1) {
            resize_rows::interpolateLuma(taps, dw, row(y0), h0, row(y1), h1);
        });
    return 0;
}

// Chroma rows [firstRow / 2, endRow / 2) of the resize, the taps as for lumaRows.
int chromaRows(const ColumnTaps *prepared, const Image *src, Image *dst, int firstRow, int endRow)
{
    const int pairs = dst->width / 2, srcRows = src->height / 2, dstRows = dst->height / 2;
    if (src->width <= 0 || srcRows <= 0 || pairs <= 0 || dstRows <= 0 || firstRow >= endRow) {
        return 0;
    }
    Workspace work;
    if (!work.allocate(pairs, 2 * pairs)) {
        return 0;
    }
    if (prepared == nullptr) {
        buildChromaColumns(work.taps, src->width, pairs);
    }
    const ColumnTaps &taps = prepared != nullptr ? *prepared : work.taps;
    auto row = [src](int y) { return y < 0 ? nullptr : src->data[1] + static_cast<ptrdiff_t>(y) * src->stride[1]; };
    resizeRows(
        work, firstRow / 2, endRow / 2, 2 * pairs, dst->data[1], dst->stride[1],
        [srcRows, dstRows](int j) { return chromaRowTap(srcRows, dstRows, j); },
        [&](int y0, uint16_t *h0, int y1, uint16_t *h1) {
            resize_rows::interpolateChroma(taps, pairs, row(y0), h0, row(y1), h1);
        });
    return 0;
}

// A band of the YUV resize: destination rows [firstRow, endRow), both even.
int yuvRows(const ResizeColumns *prepared, const Image *src, Image *dst, int firstRow, int endRow)
{
    if (src == nullptr || dst == nullptr || src->data[0] == nullptr || src->data[1] == nullptr ||
        dst->data[0] == nullptr || dst->data[1] == nullptr) {
        return 3;
    }
    if (((src->width | src->height | dst->width | dst->height | firstRow | endRow) & 1) != 0) {
        return 3;
    }
    if (prepared != nullptr && (prepared->srcWidth() != src->width || prepared->dstWidth() != dst->width)) {
        return 3;
    }
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, dst->height);
    lumaRows(prepared != nullptr ? &prepared->luma() : nullptr, src, dst, firstRow, endRow);
    return chromaRows(prepared != nullptr ? &prepared->chroma() : nullptr, src, dst, firstRow, endRow);
}

}  // namespace

int resizeGrey(const Image *src, Image *dst, int firstRow, int endRow)
{
    if (src == nullptr || dst == nullptr || src->data[0] == nullptr || dst->data[0] == nullptr) {
        return 3;
    }
    return lumaRows(nullptr, src, dst, firstRow, endRow);
}

int resizeYuv420Rows(const Image *src, Image *dst, int firstRow, int endRow)
{
    return yuvRows(nullptr, src, dst, firstRow, endRow);
}

int resizeYuv420RowsWith(const ResizeColumns &columns, const Image *src, Image *dst, int firstRow, int endRow)
{
    return yuvRows(&columns, src, dst, firstRow, endRow);
}

int resizeChroma420(const Image *src, Image *dst)
{
    if (src == nullptr || dst == nullptr || src->data[1] == nullptr || dst->data[1] == nullptr) {
        return 3;
    }
    if (((src->width | src->height | dst->width | dst->height) & 1) != 0) {
        return 3;
    }
    return chromaRows(nullptr, src, dst, 0, dst->height);
}

int resizeYuv420(const Image *src, Image *dst)
{
    return resizeYuv420Rows(src, dst, 0, dst == nullptr ? 0 : dst->height);
}

}  // namespace zelto

#else

namespace zelto {

int resizeGrey(const Image *src, Image *dst, int firstRow, int endRow)
{
    return resizeGreyRef(src, dst, firstRow, endRow);
}

int resizeYuv420(const Image *src, Image *dst) { return resizeYuv420Ref(src, dst); }

int resizeYuv420Rows(const Image *src, Image *dst, int firstRow, int endRow)
{
    return resizeYuv420RowsRef(src, dst, firstRow, endRow);
}

int resizeChroma420(const Image *src, Image *dst) { return resizeChroma420Ref(src, dst); }

int resizeYuv420RowsWith(const ResizeColumns &columns, const Image *src, Image *dst, int firstRow, int endRow)
{
    if (src != nullptr && dst != nullptr && (columns.srcWidth() != src->width || columns.dstWidth() != dst->width)) {
        return 3;
    }
    return resizeYuv420RowsRef(src, dst, firstRow, endRow);
}

}  // namespace zelto

#endif
