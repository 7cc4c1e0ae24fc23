// Vector table lookups, 16 pixels per step: the pixels' channels are separated on load, the
// table offsets computed in vector registers, the four (B node, G node) corner pairs of each
// pixel fetched with one 8-byte load each (entries k and k + 1 along R), and the three
// interpolation steps run in 16-bit lanes with the reference's rounding, (x + 8) >> 4.
#include "image/lut3d.h"

#include <cstddef>

#if !defined(ZELTO_FORCE_SCALAR)

#include <cstring>

#include "image/bgr_lanes.h"

namespace zelto {
namespace {

constexpr size_t kGroup = 16;

// Offsets, in entries, of the corners (i, j), (i, j + 1), (i + 1, j), (i + 1, j + 1).
constexpr uint32_t kCornerOffset[4] = {0, 17, 289, 306};

struct Fractions {
    uint8x16_t b, g, r;
};

// Table offset 289 i + 17 j + k of each pixel (at most 4911, so 16 bits suffice).
void entryOffsets(const uint8x16x3_t &px, uint16_t offsets[kGroup])
{
    const uint8x16_t i = vshrq_n_u8(px.val[0], 4);
    const uint8x16_t j = vshrq_n_u8(px.val[1], 4);
    const uint8x16_t k = vshrq_n_u8(px.val[2], 4);
    const uint16x8_t lo = vmlal_u8(vmlaq_n_u16(vmovl_u8(vget_low_u8(k)), vmovl_u8(vget_low_u8(i)), 289),
                                   vget_low_u8(j), vdup_n_u8(17));
    const uint16x8_t hi = vmlal_u8(vmlaq_n_u16(vmovl_u8(vget_high_u8(k)), vmovl_u8(vget_high_u8(i)), 289),
                                   vget_high_u8(j), vdup_n_u8(17));
    vst1q_u16(offsets, lo);
    vst1q_u16(offsets + 8, hi);
}

Fractions fractionsOf(const uint8x16x3_t &px)
{
    const uint8x16_t mask = vdupq_n_u8(15);
    return {vandq_u8(px.val[0], mask), vandq_u8(px.val[1], mask), vandq_u8(px.val[2], mask)};
}

// (sum + 8) >> 4 as one rounding shift.
uint16x8_t round4(uint16x8_t sum) { return vrshrq_n_u16(sum, 4); }

// (a (16 - f) + b f + 8) >> 4 on 16-bit lanes; nf = 16 - f.
uint16x8_t lerp16(uint16x8_t a, uint16x8_t b, uint16x8_t f, uint16x8_t nf)
{
    return round4(vmlaq_u16(vmulq_u16(a, nf), b, f));
}

// Step along R from entries k (ek) to k + 1 (ek1). The formula limits it to 255, but with
// entries of at most 255 the rounded blend is at most (16 * 255 + 8) >> 4 = 255 already, so
// the limit never acts and is left out.
uint16x8_t alongR(uint8x8_t ek, uint8x8_t ek1, uint8x8_t fk)
{
    return round4(vmlal_u8(vmull_u8(ek, vsub_u8(vdup_n_u8(16), fk)), ek1, fk));
}

// One output channel of 8 pixels from the entries of the four corner pairs.
// ek[c], ek1[c]: entries k and k + 1 of corner c; half selects the pixels 0-7 or 8-15.
template <bool kHigh>
inline __attribute__((always_inline)) uint8x8_t interpolate(const uint8x16_t ek[4], const uint8x16_t ek1[4], const Fractions &f)
{
    auto half = [](uint8x16_t v) { return kHigh ? vget_high_u8(v) : vget_low_u8(v); };
    const uint8x8_t fk = half(f.r);
    const uint16x8_t fj = vmovl_u8(half(f.g)), nfj = vsubq_u16(vdupq_n_u16(16), fj);
    const uint16x8_t fi = vmovl_u8(half(f.b)), nfi = vsubq_u16(vdupq_n_u16(16), fi);
    uint16x8_t v[4];
    for (int c = 0; c < 4; ++c) {
        v[c] = alongR(half(ek[c]), half(ek1[c]), fk);
    }
    return vmovn_u16(lerp16(lerp16(v[0], v[1], fj, nfj), lerp16(v[2], v[3], fj, nfj), fi, nfi));
}

inline __attribute__((always_inline)) uint8x16_t interpolate16(const uint8x16_t ek[4], const uint8x16_t ek1[4], const Fractions &f)
{
    return vcombine_u8(interpolate<false>(ek, ek1, f), interpolate<true>(ek, ek1, f));
}

// Along R for 8 pixels from their corner records split by channel: lanes 2p and 2p + 1 hold
// entries k and k + 1 of pixel p, weights the matching 16 - fk and fk; adding the products
// pairwise gives the blend (no limit needed, as in alongR).
inline uint16x8_t alongRPairs(uint8x16_t entries, uint8x16_t weights)
{
    return round4(vpaddq_u16(vmull_u8(vget_low_u8(entries), vget_low_u8(weights)), vmull_high_u8(entries, weights)));
}

// Entries k and k + 1 of one corner of 8 pixels, split by channel: lanes 2p and 2p + 1 of
// channel c hold byte c of entries k and k + 1 of pixel p. entry[p] points at pixel p's
// corner.
#if defined(__aarch64__)
// Each 8-byte record goes through the stack, where one 4-way load splits the 8 records.
inline __attribute__((always_inline)) uint8x16x3_t cornerChannels(const uint8_t *const entry[8])
{
    uint64_t records[8];
    for (int p = 0; p < 8; ++p) {
        std::memcpy(&records[p], entry[p], sizeof(uint64_t));
    }
    return lanes::loadQuads16(reinterpret_cast<const uint8_t *>(records));
}
#else
// The records are loaded straight into vector registers and split there: through memory,
// the 16-byte loads of two 8-byte stores would miss the store forwarding of x86 processors.
inline __attribute__((always_inline)) uint8x16x3_t cornerChannels(const uint8_t *const entry[8])
{
    uint8x16_t pairs[4];
    for (int q = 0; q < 4; ++q) {
        pairs[q] = vcombine_u8(vld1_u8(entry[2 * q]), vld1_u8(entry[2 * q + 1]));
    }
    return lanes::splitQuads16(pairs);
}
#endif

// 8 pixels at a time, so that the corner values of all three channels stay in registers.
inline __attribute__((always_inline)) void lutGroup8(const uint8_t *src, uint8_t *dst, const uint8_t *const corner[4])
{
    const uint8x8x3_t px = lanes::loadBgr8(src);
    // Byte offsets 4 (289 i + 17 j + k) of the pixels' first corner (below 2^16).
    const uint16x8_t entries = vmlal_u8(vmlaq_n_u16(vmovl_u8(vshr_n_u8(px.val[2], 4)), vmovl_u8(vshr_n_u8(px.val[0], 4)), 289),
                                        vshr_n_u8(px.val[1], 4), vdup_n_u8(17));
    uint16_t offset[8];
    vst1q_u16(offset, vshlq_n_u16(entries, 2));
    const uint8x8_t mask = vdup_n_u8(15);
    const uint8x8_t fk = vand_u8(px.val[2], mask);
    const uint8x8x2_t kWeights = vzip_u8(vsub_u8(vdup_n_u8(16), fk), fk);
    const uint8x16_t weights = vcombine_u8(kWeights.val[0], kWeights.val[1]);
    const uint16x8_t sixteen = vdupq_n_u16(16);
    const uint16x8_t fj = vmovl_u8(vand_u8(px.val[1], mask)), nfj = vsubq_u16(sixteen, fj);
    const uint16x8_t fi = vmovl_u8(vand_u8(px.val[0], mask)), nfi = vsubq_u16(sixteen, fi);
    uint16x8_t v[4][3];
    for (int c = 0; c < 4; ++c) {
        // One base pointer per corner, so that each address is one register-offset access.
        const uint8_t *entry[8];
        for (int p = 0; p < 8; ++p) {
            entry[p] = corner[c] + offset[p];
        }
        const uint8x16x3_t entries = cornerChannels(entry);
        for (int ch = 0; ch < 3; ++ch) {
            v[c][ch] = alongRPairs(entries.val[ch], weights);
        }
    }
    uint8x8x3_t out;
    for (int ch = 0; ch < 3; ++ch) {
        // The last step rounds and narrows in one instruction.
        const uint16x8_t w0 = lerp16(v[0][ch], v[1][ch], fj, nfj), w1 = lerp16(v[2][ch], v[3][ch], fj, nfj);
        out.val[ch] = vrshrn_n_u16(vmlaq_u16(vmulq_u16(w0, nfi), w1, fi), 4);
    }
    lanes::storeBgr8(dst, out);
}

void greyGroup(const uint8_t *src, uint8_t *dst, const uint8_t *table)
{
    const uint8x16x3_t px = lanes::loadBgr16(src);
    uint16_t offsets[kGroup];
    entryOffsets(px, offsets);
    // Entries k and k + 1 of every corner as one 16-bit load; unzipping splits them.
    uint16_t entries[4][kGroup];
    for (size_t p = 0; p < kGroup; ++p) {
        for (int c = 0; c < 4; ++c) {
            std::memcpy(&entries[c][p], table + offsets[p] + kCornerOffset[c], sizeof(uint16_t));
        }
    }
    uint8x16_t ek[4], ek1[4];
    for (int c = 0; c < 4; ++c) {
        const uint8x16_t lo = vld1q_u8(reinterpret_cast<const uint8_t *>(entries[c]));
        const uint8x16_t hi = vld1q_u8(reinterpret_cast<const uint8_t *>(entries[c] + 8));
        ek[c] = vuzp1q_u8(lo, hi);
        ek1[c] = vuzp2q_u8(lo, hi);
    }
    vst1q_u8(dst, interpolate16(ek, ek1, fractionsOf(px)));
}

size_t pixelCount(int32_t width, int32_t height)
{
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

}  // namespace

void applyLut3d(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height)
{
    const size_t n = pixelCount(width, height);
    const size_t whole = n - n % 8;
    const uint8_t *const corner[4] = {table, table + 4 * kCornerOffset[1], table + 4 * kCornerOffset[2], table + 4 * kCornerOffset[3]};
    for (size_t p = 0; p < whole; p += 8) {
        lutGroup8(src + 3 * p, dst + 3 * p, corner);
    }
    applyLut3dRef(src + 3 * whole, dst + 3 * whole, table, static_cast<int32_t>(n - whole), 1);
}

void applyLut3dGrey(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height)
{
    const size_t n = pixelCount(width, height);
    const size_t whole = n - n % kGroup;
    for (size_t p = 0; p < whole; p += kGroup) {
        greyGroup(src + 3 * p, dst + p, table);
    }
    applyLut3dGreyRef(src + 3 * whole, dst + whole, table, static_cast<int32_t>(n - whole), 1);
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void applyLut3d(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height)
{
    applyLut3dRef(src, dst, table, width, height);
}

void applyLut3dGrey(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height)
{
    applyLut3dGreyRef(src, dst, table, width, height);
}

}  // namespace zelto

#endif
