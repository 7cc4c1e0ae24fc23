// The split form of a row pair (resize_rows.h) and its blend, 8 values at a time, for the row
// kernels that consume blended rows without storing them. Vector builds only.
#pragma once

#include "image/neon.h"
#include "image/resize_rows.h"

namespace zelto::resize_rows {

struct Split8 {
    uint16x8_t base, stepHigh, stepLow;
};

// The split form of 8 values of a row pair h0, h1.
inline Split8 split8(uint16x8_t h0, uint16x8_t h1)
{
    // D = h1 - h0 wraps to 16 bits; its low byte is D mod 256, and its high byte is
    // floor(D / 256) mod 256, completed to 16 bits by the sign (h0 > h1: high byte 0xFF).
    const uint16x8_t d = vsubq_u16(h1, h0);
    Split8 s;
    s.base = vaddq_u16(h0, vdupq_n_u16(128));
    s.stepLow = vandq_u16(d, vdupq_n_u16(0xFF));
    s.stepHigh = vsraq_n_u16(vandq_u16(vcgtq_u16(h0, h1), vdupq_n_u16(0xFF00)), d, 8);
    return s;
}

// The numerator (h0 + 128 + wy Dh + ((wy Dl) >> 8)) of 8 values; the result is its high byte.
inline uint16x8_t blendNumerator(uint16x8_t base, uint16x8_t stepHigh, uint16x8_t stepLow, uint16x8_t wy)
{
    return vsraq_n_u16(vmlaq_u16(base, wy, stepHigh), vmulq_u16(wy, stepLow), 8);
}

}  // namespace zelto::resize_rows
