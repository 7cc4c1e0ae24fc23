// Vector table lookups: the pixels' channels are separated on load, the table offsets
// computed in vector registers, the four (B node, G node) corner pairs of each pixel fetched
// with one 8-byte load each (entries k and k + 1 along R), and the three interpolation steps
// run in 16-bit lanes with the reference's rounding, (x + 8) >> 4. The colour lookup is laid
// out for each processor: on Arm the corner entries are split by channel with structure loads,
// on x86 (SIMDe on SSE2, which has no byte shuffle) each pixel's channels stay side by side.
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

#if defined(__aarch64__)

constexpr size_t kLutGroup = 8;

// Byte offsets 4 (289 i + 17 j + k) of the first corner of 8 pixels (below 2^16).
inline void cornerOffsets(const uint8x8x3_t &px, uint16_t offset[8])
{
    const uint16x8_t entries = vmlal_u8(vmlaq_n_u16(vmovl_u8(vshr_n_u8(px.val[2], 4)), vmovl_u8(vshr_n_u8(px.val[0], 4)), 289),
                                        vshr_n_u8(px.val[1], 4), vdup_n_u8(17));
    vst1q_u16(offset, vshlq_n_u16(entries, 2));
}

// Along R for 8 pixels from their corner records split by channel: lanes 2p and 2p + 1 hold
// entries k and k + 1 of pixel p, weights the matching 16 - fk and fk; adding the products
// pairwise gives the blend (no limit needed, as in alongR).
inline uint16x8_t alongRPairs(uint8x16_t entries, uint8x16_t weights)
{
    return round4(vpaddq_u16(vmull_u8(vget_low_u8(entries), vget_low_u8(weights)), vmull_high_u8(entries, weights)));
}

// Entries k and k + 1 of one corner of 8 pixels, split by channel: lanes 2p and 2p + 1 of
// channel c hold byte c of entries k and k + 1 of pixel p. Each 8-byte record goes through
// the stack, where one 4-way load splits the 8 records.
inline __attribute__((always_inline)) uint8x16x3_t cornerChannels(const uint8_t *corner, const uint16_t offset[8])
{
    uint64_t records[8];
    for (int p = 0; p < 8; ++p) {
        std::memcpy(&records[p], corner + offset[p], sizeof(uint64_t));
    }
    return lanes::loadQuads16(reinterpret_cast<const uint8_t *>(records));
}

// 8 pixels at a time, each channel in its own register, so that the corner values of all
// three channels stay in registers. corner[c] is the table moved to corner c, so that each
// record is one register-offset load.
inline __attribute__((always_inline)) void lutGroup(const uint8_t *src, uint8_t *dst, const uint8_t *const corner[4])
{
    const uint8x8x3_t px = lanes::loadBgr8(src);
    uint16_t offset[8];
    cornerOffsets(px, offset);
    const uint8x8_t mask = vdup_n_u8(15);
    const uint8x8_t fk = vand_u8(px.val[2], mask);
    const uint8x8x2_t kWeights = vzip_u8(vsub_u8(vdup_n_u8(16), fk), fk);
    const uint8x16_t weights = vcombine_u8(kWeights.val[0], kWeights.val[1]);
    const uint16x8_t sixteen = vdupq_n_u16(16);
    const uint16x8_t fj = vmovl_u8(vand_u8(px.val[1], mask)), nfj = vsubq_u16(sixteen, fj);
    const uint16x8_t fi = vmovl_u8(vand_u8(px.val[0], mask)), nfi = vsubq_u16(sixteen, fi);
    uint16x8_t v[4][3];
    for (int c = 0; c < 4; ++c) {
        const uint8x16x3_t entries = cornerChannels(corner[c], offset);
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

#else

constexpr size_t kLutGroup = 16;

// SSE2 has neither structure loads nor byte shuffles, so here each pixel keeps its channels
// side by side: a register holds two pixels' B, G, R and fourth byte in 16-bit lanes, and no
// channel is ever separated. SIMDe's rounding shift takes a test and a subtraction on SSE2;
// the add and shift below are two instructions.
inline uint16x8_t round4Sse(uint16x8_t sum) { return vshrq_n_u16(vaddq_u16(sum, vdupq_n_u16(8)), 4); }

// (a (16 - f) + b f + 8) >> 4 with weights spread over each pixel's four lanes.
inline uint16x8_t lerpSpread(uint16x8_t a, uint16x8_t b, uint16x8_t f, uint16x8_t nf)
{
    return round4Sse(vmlaq_u16(vmulq_u16(a, nf), b, f));
}

// The 8 values x: out[q] holds x[2q] in lanes 0-3 and x[2q + 1] in lanes 4-7.
inline void spread4(uint16x8_t x, uint16x8_t out[4])
{
    const uint16x8_t lo = vzip1q_u16(x, x), hi = vzip2q_u16(x, x);
    out[0] = vzip1q_u16(lo, lo);
    out[1] = vzip2q_u16(lo, lo);
    out[2] = vzip1q_u16(hi, hi);
    out[3] = vzip2q_u16(hi, hi);
}

// Along R for one corner of pixels P and Q: their 8-byte records hold entries k and k + 1.
inline uint16x8_t alongRPair(const uint8_t *recordP, const uint8_t *recordQ, uint16x8_t fk, uint16x8_t nfk)
{
    // Widened by zips with zero: SIMDe's widening of 8-byte halves takes four instructions.
    const uint8x16_t both = vcombine_u8(vld1_u8(recordP), vld1_u8(recordQ)), zero = vdupq_n_u8(0);
    const uint64x2_t p = vreinterpretq_u64_u8(vzip1q_u8(both, zero));
    const uint64x2_t q = vreinterpretq_u64_u8(vzip2q_u8(both, zero));
    const uint16x8_t ek = vreinterpretq_u16_u64(vzip1q_u64(p, q)), ek1 = vreinterpretq_u16_u64(vzip2q_u64(p, q));
    return lerpSpread(ek, ek1, fk, nfk);
}

// 8 pixels, two per register: offset[p] is pixel p's byte offset in the table, fraction[ch]
// the 8 fractions of channel ch. corner[c] is the table moved to corner c.
inline __attribute__((always_inline)) void lutHalf(const uint16_t offset[8], const uint16x8_t fraction[3], uint8_t *dst,
                                                   const uint8_t *const corner[4])
{
    // The weights 16 - f are made from f where they are used: spreading them too would cost
    // more than the subtractions.
    uint16x8_t f[3][4];
    for (int ch = 0; ch < 3; ++ch) {
        spread4(fraction[ch], f[ch]);
    }
    const uint16x8_t sixteen = vdupq_n_u16(16);
    uint16x8_t pairs[4];
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        const uint16x8_t fi = f[0][q], fj = f[1][q], fk = f[2][q];
        const uint16x8_t nfi = vsubq_u16(sixteen, fi), nfj = vsubq_u16(sixteen, fj), nfk = vsubq_u16(sixteen, fk);
        uint16x8_t v[4];
        for (int c = 0; c < 4; ++c) {
            v[c] = alongRPair(corner[c] + offset[2 * q], corner[c] + offset[2 * q + 1], fk, nfk);
        }
        pairs[q] = lerpSpread(lerpSpread(v[0], v[1], fj, nfj), lerpSpread(v[2], v[3], fj, nfj), fi, nfi);
    }
    // Four bytes per pixel, of which the first three are stored: all four for the first 7
    // pixels (the fourth is overwritten by the next pixel), three for the last, so that
    // nothing past the group is written (src may be dst).
    uint8_t quads[32];
    vst1q_u8(quads, vcombine_u8(vmovn_u16(pairs[0]), vmovn_u16(pairs[1])));
    vst1q_u8(quads + 16, vcombine_u8(vmovn_u16(pairs[2]), vmovn_u16(pairs[3])));
    for (int p = 0; p < 7; ++p) {
        std::memcpy(dst + 3 * p, quads + 4 * p, 4);
    }
    std::memcpy(dst + 21, quads + 28, 3);
}

// 16 pixels split by channel once; node indices and fractions are widened by zips with zero,
// as 8-byte halves cost SIMDe several instructions each.
inline __attribute__((always_inline)) void lutGroup(const uint8_t *src, uint8_t *dst, const uint8_t *const corner[4])
{
    const uint8x16x3_t px = lanes::loadBgr16(src);
    const uint8x16_t zero = vdupq_n_u8(0);
    uint16x8_t node[2][3], fraction[2][3];
    for (int ch = 0; ch < 3; ++ch) {
        const uint8x16_t n = vshrq_n_u8(px.val[ch], 4), f = vandq_u8(px.val[ch], vdupq_n_u8(15));
        node[0][ch] = vreinterpretq_u16_u8(vzip1q_u8(n, zero));
        node[1][ch] = vreinterpretq_u16_u8(vzip2q_u8(n, zero));
        fraction[0][ch] = vreinterpretq_u16_u8(vzip1q_u8(f, zero));
        fraction[1][ch] = vreinterpretq_u16_u8(vzip2q_u8(f, zero));
    }
    for (int half = 0; half < 2; ++half) {
        // Byte offsets 4 (289 i + 17 j + k) of the pixels' first corner (below 2^16).
        uint16_t offset[8];
        vst1q_u16(offset, vshlq_n_u16(vmlaq_n_u16(vmlaq_n_u16(node[half][2], node[half][0], 289), node[half][1], 17), 2));
        lutHalf(offset, fraction[half], dst + 24 * half, corner);
    }
}

#endif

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
    const size_t whole = n - n % kLutGroup;
    const uint8_t *const corner[4] = {table, table + 4 * kCornerOffset[1], table + 4 * kCornerOffset[2], table + 4 * kCornerOffset[3]};
    for (size_t p = 0; p < whole; p += kLutGroup) {
        lutGroup(src + 3 * p, dst + 3 * p, corner);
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
