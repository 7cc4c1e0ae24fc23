// Vector masked blends, 16 pixels (48 bytes) per step: every byte of a pixel has the same
// weight, so the pictures are blended as they lie and only the mask bytes are spread over
// their pixels' channels. The pixels after the last whole group go one by one through the
// reference.
// The outside blend is the inside blend with the two pictures swapped.
#include "image/blend.h"

#include <cstddef>

#if !defined(ZELTO_FORCE_SCALAR)

#include "image/bgr_lanes.h"

namespace zelto {
namespace {

constexpr size_t kGroup = 16;

// (wa a + wb b) >> 8 on 16 bytes, wa + wb = 255; the high bytes of the sums are taken in
// one unzip.
#if defined(__aarch64__)
uint8x16_t weigh(uint8x16_t a, uint8x16_t b, uint8x16_t wa, uint8x16_t wb)
{
    const uint16x8_t lo = vmlal_u8(vmull_u8(vget_low_u8(wa), vget_low_u8(a)), vget_low_u8(wb), vget_low_u8(b));
    const uint16x8_t hi = vmlal_high_u8(vmull_high_u8(wa, a), wb, b);
    return vuzp2q_u8(vreinterpretq_u8_u16(lo), vreinterpretq_u8_u16(hi));
}
#else
// Through SIMDe each 8-byte half costs several SSE2 instructions; a zip with zero widens in one.
uint16x8_t widen(uint8x16_t x, bool high)
{
    const uint8x16_t zero = vdupq_n_u8(0);
    return vreinterpretq_u16_u8(high ? vzip2q_u8(x, zero) : vzip1q_u8(x, zero));
}

uint8x16_t weigh(uint8x16_t a, uint8x16_t b, uint8x16_t wa, uint8x16_t wb)
{
    const uint16x8_t lo = vmlaq_u16(vmulq_u16(widen(wa, false), widen(a, false)), widen(wb, false), widen(b, false));
    const uint16x8_t hi = vmlaq_u16(vmulq_u16(widen(wa, true), widen(a, true)), widen(wb, true), widen(b, true));
    return vuzp2q_u8(vreinterpretq_u8_u16(lo), vreinterpretq_u8_u16(hi));
}
#endif

void blendInside(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                 int32_t width, int32_t height)
{
    const size_t n = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    const size_t whole = n - n % kGroup;
    for (size_t p = 0; p < whole; p += kGroup) {
        // The pictures stay interleaved; the mask is spread over each pixel's three bytes.
        const uint8x16x3_t m = lanes::spreadBytes3(vld1q_u8(mask + p));
        uint8x16_t result[3];
        for (int part = 0; part < 3; ++part) {
            const size_t at = 3 * p + 16 * static_cast<size_t>(part);
            result[part] = weigh(vld1q_u8(imageA + at), vld1q_u8(imageB + at), m.val[part], vmvnq_u8(m.val[part]));
        }
        for (int part = 0; part < 3; ++part) {
            vst1q_u8(out + 3 * p + 16 * static_cast<size_t>(part), result[part]);
        }
    }
    blendInsideMaskRef(imageA + 3 * whole, imageB + 3 * whole, out + 3 * whole, mask + whole,
                       static_cast<int32_t>(n - whole), 1);
}

}  // namespace

void blendInsideMask(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                     int32_t width, int32_t height)
{
    blendInside(imageA, imageB, out, mask, width, height);
}

void blendOutsideMask(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                      int32_t width, int32_t height)
{
    blendInside(imageB, imageA, out, mask, width, height);
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void blendInsideMask(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                     int32_t width, int32_t height)
{
    blendInsideMaskRef(imageA, imageB, out, mask, width, height);
}

void blendOutsideMask(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                      int32_t width, int32_t height)
{
    blendOutsideMaskRef(imageA, imageB, out, mask, width, height);
}

}  // namespace zelto

#endif
