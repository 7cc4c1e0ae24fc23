// The rounded quotient by 255 of eight 16-bit sums, as the weighted blends of two bytes
// (weights adding to 255) need it.
#pragma once

#include "image/neon.h"

namespace zelto {

// round(x / 255) for x <= 255 * 255: (x + 128 + ((x + 128) >> 8)) >> 8. On Arm the rounding
// shift and the rounding narrowing add give it in two instructions; SIMDe has no rounding
// narrowing add, so elsewhere t = x + 128 and t + (t >> 8), which stays below 2^16, narrowed.
inline uint8x8_t divide255Rounded(uint16x8_t x)
{
#if defined(__aarch64__)
    return vraddhn_u16(x, vrshrq_n_u16(x, 8));
#else
    const uint16x8_t t = vaddq_u16(x, vdupq_n_u16(128));
    return vshrn_n_u16(vsraq_n_u16(t, t, 8), 8);
#endif
}

}  // namespace zelto
