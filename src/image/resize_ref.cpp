// Scalar reference of the bilinear resizes: every tap and weight computed from the sampling
// formula, every pixel blended on its own.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

#include "image/resize.h"

namespace zelto {
namespace {

// The two source samples of a destination index and the 8-bit weight of the second one.
struct Tap {
    // Luma taps and chroma rows hold plain indices here; chroma columns hold byte offsets, twice
    // the pair index.
    int i0;
    int i1;
    // From 0 to 255, so the first sample never loses its whole share.
    int w;
};

// Maps the centre of destination sample i into source coordinates, where source sample n has its
// centre at n + 0.5. For 4 samples enlarged to 8, i = 3 gives 0.5 * 3.5 = 1.75.
float samplePos(int srcSize, int dstSize, int i)
{
    return static_cast<float>(srcSize) / static_cast<float>(dstSize) * (static_cast<float>(i) + 0.5f);
}

// Luma rule: both taps clamped to [0, srcSize - 1].
Tap lumaTap(int srcSize, int dstSize, int i)
{
    const float p = samplePos(srcSize, dstSize, i);
    Tap t;
    // With p = 1.75 the taps are 1 and 2 and the weight is 0.25 * 256 = 64. At p = 0.25 both taps
    // are 0, so the weight of 64 computed from the distance -0.25 changes nothing.
    t.i0 = static_cast<int>(std::max(0.0f, p - 0.5f));
    t.i1 = static_cast<int>(std::min(static_cast<float>(srcSize - 1), std::max(0.0f, p + 0.5f)));
    t.w = static_cast<int>(std::fabs(p - 0.5f - static_cast<float>(t.i0)) * 256.0f);
    return t;
}

// Chroma columns: byte offsets of two pairs; the right one clamped to the last pair.
Tap chromaColumnTap(int srcWidth, int pairs, int i)
{
    const float p = samplePos(srcWidth / 2, pairs, i);
    Tap t;
    t.i0 = 2 * std::max(0, static_cast<int>(p - 0.5f));
    // For srcWidth 8 the last pair starts at byte 6, so p = 3.75 gives 6 rather than 8, which
    // would lie past the row.
    t.i1 = std::min((srcWidth - 2) & ~1, 2 * static_cast<int>(p + 0.5f));
    // Halving i0 turns the byte offset back into a pair index, the unit p is measured in.
    t.w = static_cast<int>(std::fabs(p - 0.5f - static_cast<float>(t.i0 / 2)) * 256.0f);
    return t;
}

// Chroma rows: both clamped to the last chroma row only.
Tap chromaRowTap(int srcRows, int dstRows, int j)
{
    const float p = samplePos(srcRows, dstRows, j);
    Tap t;
    // No lower clamp is needed: p is positive, and the cast truncates values between -0.5 and 0 to
    // row 0.
    t.i0 = std::min(static_cast<int>(p - 0.5f), srcRows - 1);
    t.i1 = std::min(static_cast<int>(p + 0.5f), srcRows - 1);
    t.w = static_cast<int>(std::fabs(p - 0.5f - static_cast<float>(t.i0)) * 256.0f);
    return t;
}

// Rounds only once, at the end: h0 and h1 keep 8 fraction bits, and 32768 is half of the final
// divisor. Samples 10, 20 over 30, 40 with x.w = 64 and y.w = 128 give 3200 and 8320, then 22.5,
// stored as 23.
uint8_t blend(int a00, int a01, int a10, int a11, const Tap &x, const Tap &y)
{
    const int h0 = (256 - x.w) * a00 + x.w * a01;
    const int h1 = (256 - x.w) * a10 + x.w * a11;
    return static_cast<uint8_t>((y.w * h1 + (256 - y.w) * h0 + 32768) >> 16);
}

// The calling thread's column table; it only grows, so repeated resizes of the same sizes
// allocate on the first call only.
Tap *threadColumnTaps(int count)
{
    thread_local std::unique_ptr<Tap[]> taps;
    thread_local int capacity = 0;
    if (count > capacity) {
        // A failed allocation leaves capacity at 0, so the next call tries again.
        taps.reset(new (std::nothrow) Tap[count]);
        capacity = taps ? count : 0;
    }
    return taps.get();
}

// Chroma rows [firstRow / 2, endRow / 2) of the resize; the arguments are checked.
int chromaRowsRef(const Image *src, Image *dst, int firstRow, int endRow)
{
    const int pairs = dst->width / 2, srcRows = src->height / 2, dstRows = dst->height / 2;
    if (src->width <= 0 || srcRows <= 0 || pairs <= 0 || dstRows <= 0 || firstRow >= endRow) {
        return 0;
    }
    Tap *cols = threadColumnTaps(pairs);
    if (cols == nullptr) {
        return 0;
    }
    for (int i = 0; i < pairs; ++i) {
        cols[i] = chromaColumnTap(src->width, pairs, i);
    }
    for (int j = firstRow / 2; j < endRow / 2; ++j) {
        const Tap y = chromaRowTap(srcRows, dstRows, j);
        const uint8_t *s0 = src->data[1] + static_cast<ptrdiff_t>(y.i0) * src->stride[1];
        const uint8_t *s1 = src->data[1] + static_cast<ptrdiff_t>(y.i1) * src->stride[1];
        uint8_t *d = dst->data[1] + static_cast<ptrdiff_t>(j) * dst->stride[1];
        for (int i = 0; i < pairs; ++i) {
            const Tap &x = cols[i];
            for (int k = 0; k < 2; ++k) {
                d[2 * i + k] = blend(s0[x.i0 + k], s0[x.i1 + k], s1[x.i0 + k], s1[x.i1 + k], x, y);
            }
        }
    }
    return 0;
}

}  // namespace

int resizeGreyRef(const Image *src, Image *dst, int firstRow, int endRow)
{
    if (src == nullptr || dst == nullptr || src->data[0] == nullptr || dst->data[0] == nullptr) {
        return 3;
    }
    const int sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, dh);
    // A dh of zero or less also ends here, because endRow was limited to it.
    if (sw <= 0 || sh <= 0 || dw <= 0 || firstRow >= endRow) {
        return 0;
    }
    Tap *cols = threadColumnTaps(dw);
    if (cols == nullptr) {
        return 5;
    }
    // Column taps don't depend on the row, so one table serves the whole band.
    for (int i = 0; i < dw; ++i) {
        cols[i] = lumaTap(sw, dw, i);
    }
    for (int j = firstRow; j < endRow; ++j) {
        // The tap comes from the absolute row j and the full height dh, which keeps a band's bytes
        // equal to those of a whole resize.
        const Tap y = lumaTap(sh, dh, j);
        const uint8_t *s0 = src->data[0] + static_cast<ptrdiff_t>(y.i0) * src->stride[0];
        const uint8_t *s1 = src->data[0] + static_cast<ptrdiff_t>(y.i1) * src->stride[0];
        uint8_t *d = dst->data[0] + static_cast<ptrdiff_t>(j) * dst->stride[0];
        for (int i = 0; i < dw; ++i) {
            const Tap &x = cols[i];
            d[i] = blend(s0[x.i0], s0[x.i1], s1[x.i0], s1[x.i1], x, y);
        }
    }
    return 0;
}

int resizeYuv420Ref(const Image *src, Image *dst)
{
    // A null dst passes height 0 and is then rejected by the callee's own check.
    return resizeYuv420RowsRef(src, dst, 0, dst == nullptr ? 0 : dst->height);
}

int resizeYuv420RowsRef(const Image *src, Image *dst, int firstRow, int endRow)
{
    if (src == nullptr || dst == nullptr || src->data[0] == nullptr || src->data[1] == nullptr ||
        dst->data[0] == nullptr || dst->data[1] == nullptr) {
        return 3;
    }
    if (((src->width | src->height | dst->width | dst->height | firstRow | endRow) & 1) != 0) {
        return 3;
    }
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, dst->height);
    resizeGreyRef(src, dst, firstRow, endRow);
    return chromaRowsRef(src, dst, firstRow, endRow);
}

int resizeChroma420Ref(const Image *src, Image *dst)
{
    if (src == nullptr || dst == nullptr || src->data[1] == nullptr || dst->data[1] == nullptr) {
        return 3;
    }
    if (((src->width | src->height | dst->width | dst->height) & 1) != 0) {
        return 3;
    }
    return chromaRowsRef(src, dst, 0, dst->height);
}

}  // namespace zelto
