// Vector masked blends, 16 pixels per step; the pixels after the last whole group go one by
// one through the reference. On Arm the channels are separated by structure loads; on x86,
// where SIMDe builds those from many SSE2 instructions, the pictures are blended as they lie.
// The outside blend is the inside blend with the two pictures swapped.
#include "image/blend.h"

#include <cstddef>

#if !defined(ZELTO_FORCE_SCALAR)

#include "image/bgr_lanes.h"
#include "image/divide255.h"

namespace zelto {
namespace {

constexpr size_t kGroup = 16;

// (wa a + wb b) / 255 rounded on 16 bytes, wa + wb = 255. For a sum x up to 255 * 255 the
// rounded quotient is (x + 128 + ((x + 128) >> 8)) >> 8.
#if defined(__aarch64__)

uint8x16_t weigh(uint8x16_t a, uint8x16_t b, uint8x16_t wa, uint8x16_t wb)
{
    const uint16x8_t lo = vmlal_u8(vmull_u8(vget_low_u8(wa), vget_low_u8(a)), vget_low_u8(wb), vget_low_u8(b));
    const uint16x8_t hi = vmlal_high_u8(vmull_high_u8(wa, a), wb, b);
    return vcombine_u8(divide255Rounded(lo), divide255Rounded(hi));
}

// 16 pixels with the channels separated by the structure loads and merged by the store, so
// that one mask register serves all three.
void blendGroup(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask)
{
    const uint8x16x3_t a = lanes::loadBgr16(imageA);
    const uint8x16x3_t b = lanes::loadBgr16(imageB);
    const uint8x16_t m = vld1q_u8(mask);
    const uint8x16_t rest = vmvnq_u8(m);
    uint8x16x3_t result;
    for (int c = 0; c < 3; ++c) {
        result.val[c] = weigh(a.val[c], b.val[c], m, rest);
    }
    lanes::storeBgr16(out, result);
}
#else
// Through SIMDe each 8-byte half costs several SSE2 instructions; a zip with zero widens in one.
uint16x8_t widen(uint8x16_t x, bool high)
{
    const uint8x16_t zero = vdupq_n_u8(0);
    return vreinterpretq_u16_u8(high ? vzip2q_u8(x, zero) : vzip1q_u8(x, zero));
}

// x + 128 + ((x + 128) >> 8): the rounded quotient by 255 in the high byte, which one unzip
// of two such vectors collects.
uint8x16_t quotientInHighByte(uint16x8_t x)
{
    const uint16x8_t t = vaddq_u16(x, vdupq_n_u16(128));
    return vreinterpretq_u8_u16(vsraq_n_u16(t, t, 8));
}

uint8x16_t weigh(uint8x16_t a, uint8x16_t b, uint8x16_t wa, uint8x16_t wb)
{
    const uint16x8_t lo = vmlaq_u16(vmulq_u16(widen(wa, false), widen(a, false)), widen(wb, false), widen(b, false));
    const uint16x8_t hi = vmlaq_u16(vmulq_u16(widen(wa, true), widen(a, true)), widen(wb, true), widen(b, true));
    return vuzp2q_u8(quotientInHighByte(lo), quotientInHighByte(hi));
}

// 16 pixels (48 bytes) blended as they lie: every byte of a pixel has the same weight, so only
// the mask is spread over each pixel's three bytes, one merge instead of splitting two
// pictures and merging the result.
void blendGroup(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask)
{
    const uint8x16x3_t m = lanes::spreadBytes3(vld1q_u8(mask));
    uint8x16_t result[3];
    for (int part = 0; part < 3; ++part) {
        result[part] = weigh(vld1q_u8(imageA + 16 * part), vld1q_u8(imageB + 16 * part), m.val[part], vmvnq_u8(m.val[part]));
    }
    for (int part = 0; part < 3; ++part) {
        vst1q_u8(out + 16 * part, result[part]);
    }
}
#endif

void blendInside(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                 int32_t width, int32_t height)
{
    const size_t n = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    const size_t whole = n - n % kGroup;
    for (size_t p = 0; p < whole; p += kGroup) {
        blendGroup(imageA + 3 * p, imageB + 3 * p, out + 3 * p, mask + p);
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
