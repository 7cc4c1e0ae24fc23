/*
 * Compares two small rows in vector steps, folds the byte results into one mark per block, and
 * hands the leftover bytes to markChangedBlocksRef, which does whole rows in scalar builds. The
 * vector steps consume a multiple of 16 bytes, so the leftover starts on a block boundary and its
 * marks follow on without overlap.
 */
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
    // This is low | ~same, so the equality mask is inverted and merged in one step.
    return vornq_u8(low, same);
}

// Pairwise maxima of 64 changed lanes down to one per block of 8: the marks of 8 blocks.
uint8x8_t blockMaxima64(uint8x16_t c0, uint8x16_t c1, uint8x16_t c2, uint8x16_t c3)
{
    // Each pairwise step halves the lanes per block, 8 to 4 to 2 to 1, and keeps their order.
    const uint8x16_t quads = vpmaxq_u8(vpmaxq_u8(c0, c1), vpmaxq_u8(c2, c3));
    return vget_low_u8(vpmaxq_u8(quads, quads));
}

// The same for 16 lanes: the marks of 2 blocks in lanes 0 and 1.
uint8x8_t blockMaxima16(uint8x16_t c)
{
    const uint8x8_t pairs = vpmax_u8(vget_low_u8(c), vget_high_u8(c));
    const uint8x8_t quads = vpmax_u8(pairs, pairs);
    return vpmax_u8(quads, quads);
}

template <bool Weighted>
int32_t markVector(const uint8_t *a, const uint8_t *b, const uint8_t *weight, uint8_t *marks, int32_t n,
                   bool *any)
{
    // Without a weight the pointer is null, so it is passed on with no offset added.
    auto changed = [&](int32_t x) { return changed16<Weighted>(a + x, b + x, Weighted ? weight + x : nullptr); };
    uint8x8_t all = vdup_n_u8(0);
    int32_t x = 0;
    for (; x + 64 <= n; x += 64) {
        const uint8x8_t m = blockMaxima64(changed(x), changed(x + 16), changed(x + 32), changed(x + 48));
        vst1_u8(marks + x / kMarkBlock, m);
        all = vorr_u8(all, m);
    }
    for (; x + 16 <= n; x += 16) {
        const uint8x8_t m = blockMaxima16(changed(x));
        // Two single-lane stores, since an 8-byte store would run past the marks of this row.
        vst1_lane_u8(marks + x / kMarkBlock, m, 0);
        vst1_lane_u8(marks + x / kMarkBlock + 1, m, 1);
        all = vorr_u8(all, m);
    }
    *any = vmaxv_u8(all) != 0;
    return x;
}

}  // namespace

bool markChangedBlocks(const uint8_t *a, const uint8_t *b, const uint8_t *weight, uint8_t *marks, int32_t n)
{
    bool any = false;
    const int32_t done = weight != nullptr ? markVector<true>(a, b, weight, marks, n, &any)
                                           : markVector<false>(a, b, weight, marks, n, &any);
    // For n = 100 the vector steps do 96 bytes and 12 marks, leaving 4 bytes for mark 12.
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
