#include "output/change_marks.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include "image/neon.h"

namespace zelto {
namespace {

// 0xFF in each lane where the bytes differ or the weight is below the whole detail's.
template <bool Weighted>
uint8x16_t changed16(const uint8_t *a, const uint8_t *b, const uint8_t *weight)
{
    const uint8x16_t same = vceqq_u8(vld1q_u8(a), vld1q_u8(b));
    const uint8x16_t low =
        Weighted ? vcltq_u8(vld1q_u8(weight), vdupq_n_u8(static_cast<uint8_t>(kWholeDetailWeight))) : vdupq_n_u8(0);
    return vornq_u8(low, same);
}

// Three pairwise maxima: lane 0 is the maximum of lanes 0..7, lane 1 of lanes 8..15.
uint8x8_t blockMaxima(uint8x16_t c)
{
    const uint8x8_t pairs = vpmax_u8(vget_low_u8(c), vget_high_u8(c));
    const uint8x8_t quads = vpmax_u8(pairs, pairs);
    return vpmax_u8(quads, quads);
}

template <bool Weighted>
int32_t markVector(const uint8_t *a, const uint8_t *b, const uint8_t *weight, uint8_t *marks, int32_t n,
                   bool *any)
{
    uint8x16_t all = vdupq_n_u8(0);
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const uint8x16_t c = changed16<Weighted>(a + x, b + x, Weighted ? weight + x : nullptr);
        all = vorrq_u8(all, c);
        const uint8x8_t m = blockMaxima(c);
        vst1_lane_u8(marks + x / kMarkBlock, m, 0);
        vst1_lane_u8(marks + x / kMarkBlock + 1, m, 1);
    }
    *any = vmaxvq_u8(all) != 0;
    return x;
}

}  // namespace

bool markChangedBlocks(const uint8_t *a, const uint8_t *b, const uint8_t *weight, uint8_t *marks, int32_t n)
{
    bool any = false;
    const int32_t done = weight != nullptr ? markVector<true>(a, b, weight, marks, n, &any)
                                           : markVector<false>(a, b, weight, marks, n, &any);
    const bool rest = markChangedBlocksRef(a + done, b + done, weight != nullptr ? weight + done : nullptr,
                                           marks + done / kMarkBlock, n - done);
    return any || rest;
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

bool markChangedBlocks(const uint8_t *a, const uint8_t *b, const uint8_t *weight, uint8_t *marks, int32_t n)
{
    return markChangedBlocksRef(a, b, weight, marks, n);
}

}  // namespace zelto

#endif
