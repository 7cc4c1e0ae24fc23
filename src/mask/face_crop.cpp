#include "mask/face_crop.h"

#include <algorithm>

#include "image/neon.h"
#include "image/resize_rows.h"

namespace zelto {
namespace {

// The two mask pixels around a position and the 8-bit weight of the second one.
struct Tap {
    int32_t first;
    int32_t second;
    int32_t weight;
};

Tap tapAt(float position, int32_t size)
{
    const float p = std::min(std::max(position, 0.0f), static_cast<float>(size - 1));
    const int32_t first = static_cast<int32_t>(p);
    const int32_t weight = static_cast<int32_t>((p - static_cast<float>(first)) * 256.0f + 0.5f);
    return {first, std::min(first + 1, size - 1), weight};
}

// One mask row interpolated at the block's columns: 256 times the value, not rounded.
void interpolateRow(const uint8_t *row, const Tap *columns, int32_t count, uint16_t *h)
{
    for (int32_t i = 0; i < count; ++i) {
        const Tap &t = columns[i];
        h[i] = static_cast<uint16_t>((256 - t.weight) * row[t.first] + t.weight * row[t.second]);
    }
}

#if defined(__aarch64__) && !defined(ZELTO_FORCE_SCALAR)
// 8 columns whose taps all lie among the 16 mask bytes from base: one table lookup picks
// their left taps (the low half) and right taps (the high half).
struct TapGroup {
    int32_t base;  // -1: taps further apart, interpolated one by one
    uint8_t index[16];
    uint16_t weight[8];
};

void groupTaps(const Tap *columns, int32_t count, int32_t maskWidth, TapGroup *groups)
{
    for (int32_t g = 0; g < count / 8; ++g) {
        const Tap *t = columns + 8 * g;
        int32_t lo = t[0].first, hi = t[0].second;
        for (int32_t k = 1; k < 8; ++k) {
            lo = std::min(lo, t[k].first);
            hi = std::max(hi, t[k].second);
        }
        TapGroup &group = groups[g];
        group.base = hi - lo < 16 && lo + 16 <= maskWidth ? lo : -1;
        for (int32_t k = 0; k < 8; ++k) {
            group.index[k] = static_cast<uint8_t>(t[k].first - lo);
            group.index[8 + k] = static_cast<uint8_t>(t[k].second - lo);
            group.weight[k] = static_cast<uint16_t>(t[k].weight);
        }
    }
}

// interpolateRow 8 columns at a time: (256 - w) a + w b = 256 a + w (b - a), exact in
// wrapping 16-bit arithmetic (w up to 256).
void interpolateColumns(const uint8_t *row, const Tap *columns, const TapGroup *groups, int32_t count, uint16_t *h)
{
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const TapGroup &g = groups[i / 8];
        if (g.base < 0) {
            interpolateRow(row, columns + i, 8, h + i);
            continue;
        }
        const uint8x16_t ab = vqtbl1q_u8(vld1q_u8(row + g.base), vld1q_u8(g.index));
        const uint16x8_t a = vmovl_u8(vget_low_u8(ab)), b = vmovl_u8(vget_high_u8(ab));
        vst1q_u16(h + i, vmlaq_u16(vshlq_n_u16(a, 8), vld1q_u16(g.weight), vsubq_u16(b, a)));
    }
    interpolateRow(row, columns + i, count - i, h + i);
}

#else
// Elsewhere column by column: through SIMDe the table lookup is made byte by byte and is
// slower than the scalar loop.
struct TapGroup {};

void groupTaps(const Tap *, int32_t, int32_t, TapGroup *) {}

void interpolateColumns(const uint8_t *row, const Tap *columns, const TapGroup *, int32_t count, uint16_t *h)
{
    interpolateRow(row, columns, count, h);
}

#endif

#ifdef ZELTO_FORCE_SCALAR
// A crop row of two interpolated mask rows: ((256 - wy) u + wy l + 32768) >> 16 per value.
void blendRow(const uint16_t *upper, const uint16_t *lower, int32_t wy, int32_t count, uint8_t *out)
{
    for (int32_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(((256 - wy) * upper[i] + wy * lower[i] + 32768) >> 16);
    }
}
#else
// The same blend as the resizes' rows (wy up to 256 included), 16 values per vector step.
void blendRow(const uint16_t *upper, const uint16_t *lower, int32_t wy, int32_t count, uint8_t *out)
{
    resize_rows::blendRows(upper, lower, wy, count, out);
}
#endif

}  // namespace

void sampleMaskCrop(const Image &mask, CropAxis x, CropAxis y, Image *out)
{
    if (mask.width < 1 || mask.height < 1) {
        return;
    }
    // The columns go in blocks, on the stack: the block's taps are worked out once, and each
    // mask row that the block's rows blend is interpolated once.
    constexpr int32_t kBlock = 64;
    Tap columns[kBlock];
    TapGroup groups[kBlock / 8];
    uint16_t upper[kBlock];
    uint16_t lower[kBlock];
    for (int32_t first = 0; first < out->width; first += kBlock) {
        const int32_t count = std::min(kBlock, out->width - first);
        for (int32_t i = 0; i < count; ++i) {
            columns[i] = tapAt(x.start + static_cast<float>(first + i) * x.step, mask.width);
        }
        groupTaps(columns, count, mask.width, groups);
        int32_t upperRow = -1;
        int32_t lowerRow = -1;
        for (int32_t r = 0; r < out->height; ++r) {
            const Tap ty = tapAt(y.start + static_cast<float>(r) * y.step, mask.height);
            if (ty.first != upperRow) {
                if (ty.first == lowerRow) {
                    std::copy(lower, lower + count, upper);
                } else {
                    interpolateColumns(mask.data[0] + static_cast<int64_t>(ty.first) * mask.stride[0], columns, groups,
                                       count, upper);
                }
                upperRow = ty.first;
            }
            if (ty.second != lowerRow) {
                interpolateColumns(mask.data[0] + static_cast<int64_t>(ty.second) * mask.stride[0], columns, groups,
                                   count, lower);
                lowerRow = ty.second;
            }
            blendRow(upper, lower, ty.weight, count, out->data[0] + static_cast<int64_t>(r) * out->stride[0] + first);
        }
    }
}

}  // namespace zelto
