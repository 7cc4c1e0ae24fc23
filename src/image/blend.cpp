// Vector masked blends, 16 pixels per step with the channels separated on load and merged on
// store; the pixels after the last whole group go one by one through the reference.
// The outside blend is the inside blend with the two pictures swapped.
#include "image/blend.h"

#include <cstddef>

#if !defined(ZELTO_FORCE_SCALAR)

#include "image/bgr_lanes.h"

namespace zelto {
namespace {

constexpr size_t kGroup = 16;

// (wa a + wb b) >> 8 on 16 bytes, wa + wb = 255.
uint8x16_t weigh(uint8x16_t a, uint8x16_t b, uint8x16_t wa, uint8x16_t wb)
{
    const uint16x8_t lo = vmlal_u8(vmull_u8(vget_low_u8(wa), vget_low_u8(a)), vget_low_u8(wb), vget_low_u8(b));
    const uint16x8_t hi = vmlal_u8(vmull_u8(vget_high_u8(wa), vget_high_u8(a)), vget_high_u8(wb), vget_high_u8(b));
    return vcombine_u8(vshrn_n_u16(lo, 8), vshrn_n_u16(hi, 8));
}

void blendInside(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                 int32_t width, int32_t height)
{
    const size_t n = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    const size_t whole = n - n % kGroup;
    for (size_t p = 0; p < whole; p += kGroup) {
        const uint8x16x3_t a = lanes::loadBgr16(imageA + 3 * p);
        const uint8x16x3_t b = lanes::loadBgr16(imageB + 3 * p);
        const uint8x16_t m = vld1q_u8(mask + p);
        const uint8x16_t rest = vmvnq_u8(m);
        uint8x16x3_t result;
        for (int c = 0; c < 3; ++c) {
            result.val[c] = weigh(a.val[c], b.val[c], m, rest);
        }
        lanes::storeBgr16(out + 3 * p, result);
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
