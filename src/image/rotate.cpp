// Quarter and half turns of byte planes and YUV 4:2:0 semi-planar images.
//
// Quarter turns move 8 x 8 blocks (of bytes, or of two-byte chroma pairs) with vector
// transposes; the rows and columns that do not fill a block are moved one by one.
#include "image/resize.h"

#ifndef ZELTO_FORCE_SCALAR

#include <cstddef>
#include <cstring>

#include "image/neon.h"
#include "image/turn_bounds.h"

namespace zelto {
namespace {

// Eight bytes of a row in the low half of a vector.
inline uint8x16_t loadRow8(const uint8_t *p) { return vcombine_u8(vld1_u8(p), vdup_n_u8(0)); }

// Stores the transpose of the 8 x 8 byte block held in the low halves (half 0) or high
// halves (half 1) of rows r: output row c (source column c) at dst + c dstStep.
template <int half>
void storeTransposed(const uint8x16_t r[8], uint8_t *dst, ptrdiff_t dstStep)
{
    auto zip = [](uint8x16_t a, uint8x16_t b) { return half == 0 ? vzip1q_u8(a, b) : vzip2q_u8(a, b); };
    // Interleave rows pairwise (bytes), then 16-bit and 32-bit groups: each result holds two
    // columns of 8 bytes.
    const uint16x8_t t0 = vreinterpretq_u16_u8(zip(r[0], r[1])), t1 = vreinterpretq_u16_u8(zip(r[2], r[3]));
    const uint16x8_t t2 = vreinterpretq_u16_u8(zip(r[4], r[5])), t3 = vreinterpretq_u16_u8(zip(r[6], r[7]));
    const uint32x4_t u0 = vreinterpretq_u32_u16(vzip1q_u16(t0, t1)), u1 = vreinterpretq_u32_u16(vzip2q_u16(t0, t1));
    const uint32x4_t u2 = vreinterpretq_u32_u16(vzip1q_u16(t2, t3)), u3 = vreinterpretq_u32_u16(vzip2q_u16(t2, t3));
    const uint32x4_t columns[4] = {vzip1q_u32(u0, u2), vzip2q_u32(u0, u2), vzip1q_u32(u1, u3), vzip2q_u32(u1, u3)};
    for (int c = 0; c < 4; ++c) {
        const uint8x16_t two = vreinterpretq_u8_u32(columns[c]);
        vst1_u8(dst + (2 * c) * dstStep, vget_low_u8(two));
        vst1_u8(dst + (2 * c + 1) * dstStep, vget_high_u8(two));
    }
}

// Transposes the 8-row byte block of `columns` (8 or 16) columns whose row k starts at
// src + k srcStep and stores its row c (source column c) at dst + c dstStep. Negative steps
// walk rows upwards.
template <int columns>
void transposeBytes(const uint8_t *src, ptrdiff_t srcStep, uint8_t *dst, ptrdiff_t dstStep)
{
    uint8x16_t r[8];
    for (int k = 0; k < 8; ++k) {
        r[k] = columns == 16 ? vld1q_u8(src + k * srcStep) : loadRow8(src + k * srcStep);
    }
    storeTransposed<0>(r, dst, dstStep);
    if (columns == 16) {
        storeTransposed<1>(r, dst + 8 * dstStep, dstStep);
    }
}

// The same for an 8 x 8 block of two-byte pairs.
void transposePairs(const uint8_t *src, ptrdiff_t srcStep, uint8_t *dst, ptrdiff_t dstStep)
{
    uint16x8_t r[8];
    for (int k = 0; k < 8; ++k) {
        r[k] = vreinterpretq_u16_u8(vld1q_u8(src + k * srcStep));
    }
    uint32x4_t t[8];
    for (int k = 0; k < 4; ++k) {
        t[2 * k] = vreinterpretq_u32_u16(vzip1q_u16(r[2 * k], r[2 * k + 1]));
        t[2 * k + 1] = vreinterpretq_u32_u16(vzip2q_u16(r[2 * k], r[2 * k + 1]));
    }
    // u[q] and u[4 + q]: columns 2q and 2q + 1 of rows 0..3 and of rows 4..7.
    uint64x2_t u[8];
    for (int half = 0; half < 2; ++half) {
        const uint32x4_t *p = t + 4 * half;
        u[4 * half + 0] = vreinterpretq_u64_u32(vzip1q_u32(p[0], p[2]));
        u[4 * half + 1] = vreinterpretq_u64_u32(vzip2q_u32(p[0], p[2]));
        u[4 * half + 2] = vreinterpretq_u64_u32(vzip1q_u32(p[1], p[3]));
        u[4 * half + 3] = vreinterpretq_u64_u32(vzip2q_u32(p[1], p[3]));
    }
    for (int q = 0; q < 4; ++q) {
        vst1q_u8(dst + (2 * q) * dstStep, vreinterpretq_u8_u64(vzip1q_u64(u[q], u[4 + q])));
        vst1q_u8(dst + (2 * q + 1) * dstStep, vreinterpretq_u8_u64(vzip2q_u64(u[q], u[4 + q])));
    }
}

// Quarter turn of a w x h grid of `size`-byte elements with rows srcRow and dstRow bytes
// long. 90: (x, y) -> (h - 1 - y, x); -90: (x, y) -> (y, w - 1 - x).
// Moves the block of `columns` x 8 elements at (bx, by) of a quarter turn (see turnQuarter).
template <int size, int columns>
void turnBlock(uint8_t *dst, int dstRow, const uint8_t *src, int srcRow, int w, int h, int bx, int by, int angle)
{
    auto transpose = size == 1 ? transposeBytes<columns> : transposePairs;
    const ptrdiff_t s = srcRow, d = dstRow;
    if (angle == 90) {
        transpose(src + (by + 7) * s + bx * size, -s, dst + bx * d + (h - 8 - by) * size, d);
    } else {
        transpose(src + by * s + bx * size, s, dst + (w - 1 - bx) * d + by * size, -d);
    }
}

// Quarter turn of a w x h grid of `size`-byte elements with rows srcRow and dstRow bytes
// long. 90: (x, y) -> (h - 1 - y, x); -90: (x, y) -> (y, w - 1 - x).
template <int size>
void turnQuarter(uint8_t *dst, int dstRow, const uint8_t *src, int srcRow, int w, int h, int angle)
{
    const int w8 = w & ~7, h8 = h & ~7;
    int bx = 0;
    if (size == 1) {
        for (; bx + 16 <= w8; bx += 16) {
            for (int by = 0; by < h8; by += 8) {
                turnBlock<size, 16>(dst, dstRow, src, srcRow, w, h, bx, by, angle);
            }
        }
    }
    for (; bx < w8; bx += 8) {
        for (int by = 0; by < h8; by += 8) {
            turnBlock<size, 8>(dst, dstRow, src, srcRow, w, h, bx, by, angle);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = y < h8 ? w8 : 0; x < w; ++x) {
            const int dx = angle == 90 ? h - 1 - y : y;
            const int dy = angle == 90 ? x : w - 1 - x;
            std::memcpy(dst + static_cast<ptrdiff_t>(dy) * dstRow + dx * size,
                        src + static_cast<ptrdiff_t>(y) * srcRow + x * size, size);
        }
    }
}

// The 16 bytes in reverse order: bytes swapped within 16-bit lanes, lanes reversed within
// each half, halves swapped (steps that every vector unit does in one or two operations).
inline uint8x16_t reverse16(uint8x16_t v)
{
    const uint16x8_t lanes = vreinterpretq_u16_u8(v);
    const uint16x8_t swapped = vorrq_u16(vshlq_n_u16(lanes, 8), vshrq_n_u16(lanes, 8));
    const uint64x2_t halves = vreinterpretq_u64_u16(vrev64q_u16(swapped));
    return vreinterpretq_u8_u64(vextq_u64(halves, halves, 1));
}

}  // namespace

void rotatePlaneQuarter(Image *dst, const Image *src, int angle)
{
    if (!isQuarterAngle(angle) || !lumaTurnFits(dst, src)) {
        return;
    }
    turnQuarter<1>(dst->data[0], src->height, src->data[0], src->width, src->width, src->height, angle);
}

void rotateYuv420(Image *dst, const Image *src, int angle)
{
    if (!isQuarterAngle(angle) || !lumaTurnFits(dst, src) || !chromaQuarterTurnFits(dst, src)) {
        return;
    }
    rotatePlaneQuarter(dst, src, angle);
    turnQuarter<2>(dst->data[1], src->height, src->data[1], src->width, src->width / 2, src->height / 2, angle);
}

void rotatePlaneHalf(Image *dst, const Image *src)
{
    if (!lumaTurnFits(dst, src) || src->width < 8) {
        return;
    }
    const int w = src->width, h = src->height, w8 = w & ~7;
    for (int y = 0; y < (h & ~7); ++y) {
        const uint8_t *s = src->data[0] + static_cast<ptrdiff_t>(y) * w;
        uint8_t *d = dst->data[0] + static_cast<ptrdiff_t>(h - 1 - y) * w + w;  // end of the row
        int x = 0;
        for (; x + 16 <= w8; x += 16) {
            vst1q_u8(d - x - 16, reverse16(vld1q_u8(s + x)));
        }
        if (x < w8) {
            vst1_u8(d - x - 8, vget_high_u8(reverse16(loadRow8(s + x))));
        }
    }
}

}  // namespace zelto

#else

namespace zelto {

void rotatePlaneQuarter(Image *dst, const Image *src, int angle) { rotatePlaneQuarterRef(dst, src, angle); }
void rotateYuv420(Image *dst, const Image *src, int angle) { rotateYuv420Ref(dst, src, angle); }
void rotatePlaneHalf(Image *dst, const Image *src) { rotatePlaneHalfRef(dst, src); }

}  // namespace zelto

#endif
