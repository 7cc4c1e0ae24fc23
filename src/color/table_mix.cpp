// Vector table mix: bytes widened to 16-bit lanes, where both weights (up to 256) and the sum
// (at most 256 x 255) fit, then narrowed by the shift.
#include "color/table_mix.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include "image/neon.h"

namespace zelto {
namespace {

constexpr size_t kGroup = 16;

uint8x8_t mixHalf(uint8x8_t a, uint8x8_t b, uint16x8_t wa, uint16x8_t wb)
{
    return vshrn_n_u16(vmlaq_u16(vmulq_u16(vmovl_u8(a), wa), vmovl_u8(b), wb), 8);
}

}  // namespace

void mixTables(const uint8_t *a, const uint8_t *b, int32_t weight, uint8_t *out, size_t bytes)
{
    const uint16x8_t wb = vdupq_n_u16(static_cast<uint16_t>(weight));
    const uint16x8_t wa = vdupq_n_u16(static_cast<uint16_t>(256 - weight));
    const size_t whole = bytes - bytes % kGroup;
    for (size_t n = 0; n < whole; n += kGroup) {
        const uint8x16_t va = vld1q_u8(a + n);
        const uint8x16_t vb = vld1q_u8(b + n);
        vst1q_u8(out + n, vcombine_u8(mixHalf(vget_low_u8(va), vget_low_u8(vb), wa, wb),
                                      mixHalf(vget_high_u8(va), vget_high_u8(vb), wa, wb)));
    }
    mixTablesRef(a + whole, b + whole, weight, out + whole, bytes - whole);
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void mixTables(const uint8_t *a, const uint8_t *b, int32_t weight, uint8_t *out, size_t bytes)
{
    mixTablesRef(a, b, weight, out, bytes);
}

}  // namespace zelto

#endif
