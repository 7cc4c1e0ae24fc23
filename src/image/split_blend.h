// The vector blend of a split row pair (resize_rows.h), 16 values at a time, for the row
// kernels that consume blended rows without storing them. Vector builds only.
#pragma once

#include "image/neon.h"
#include "image/resize_rows.h"

namespace zelto::resize_rows {

// The numerator (h0 + 128 + wy Dh + ((wy Dl) >> 8)) of 8 values; the result is its high byte.
inline uint16x8_t blendNumerator(uint16x8_t base, uint16x8_t stepHigh, uint16x8_t stepLow, uint16x8_t wy)
{
    return vsraq_n_u16(vmlaq_u16(base, wy, stepHigh), vmulq_u16(wy, stepLow), 8);
}

// Destination bytes [i, i + 16) of a split pair blended with weight wy.
inline uint8x16_t blendSplit16(const SplitPair &pair, uint16x8_t wy, int i)
{
    const uint16x8_t lo = blendNumerator(vld1q_u16(pair.base + i), vld1q_u16(pair.stepHigh + i), vld1q_u16(pair.stepLow + i), wy);
    const uint16x8_t hi = blendNumerator(vld1q_u16(pair.base + i + 8), vld1q_u16(pair.stepHigh + i + 8),
                                         vld1q_u16(pair.stepLow + i + 8), wy);
    return vuzp2q_u8(vreinterpretq_u8_u16(lo), vreinterpretq_u8_u16(hi));
}

}  // namespace zelto::resize_rows
