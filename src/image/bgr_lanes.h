// Loads of packed 3-byte pixels (and 4-byte table entries) with each channel in its own
// register, and the merging stores. On Arm these are the NEON structure loads and stores.
// Elsewhere the NEON code runs through SIMDe, whose structure loads and stores are byte-by-byte
// loops; there the same permutations are built from zips and unzips, which SIMDe turns into
// SSE2 unpack and pack instructions. Both give the same bytes.
#pragma once

#include "image/neon.h"

namespace zelto::lanes {

#if defined(__aarch64__)

inline uint8x16x3_t loadBgr16(const uint8_t *p) { return vld3q_u8(p); }
inline void storeBgr16(uint8_t *p, const uint8x16x3_t &v) { vst3q_u8(p, v); }
inline uint8x8x3_t loadBgr8(const uint8_t *p) { return vld3_u8(p); }
inline void storeBgr8(uint8_t *p, const uint8x8x3_t &v) { vst3_u8(p, v); }

// Bytes 0, 1 and 2 of 16 four-byte entries.
inline uint8x16x3_t loadQuads16(const uint8_t *p)
{
    const uint8x16x4_t q = vld4q_u8(p);
    return {{q.val[0], q.val[1], q.val[2]}};
}

#else

// x with its upper 8 bytes moved down.
inline uint8x16_t upperHalf(uint8x16_t x)
{
    const uint64x2_t x64 = vreinterpretq_u64_u8(x);
    return vreinterpretq_u8_u64(vzip2q_u64(x64, x64));
}

// Four rounds of this step turn 48 interleaved bytes into 16 of each channel.
inline uint8x16x3_t splitStep(const uint8x16x3_t &t)
{
    return {{vzip1q_u8(t.val[0], upperHalf(t.val[1])), vzip1q_u8(upperHalf(t.val[0]), t.val[2]),
             vzip1q_u8(t.val[1], upperHalf(t.val[2]))}};
}

// The inverse step: four rounds interleave 16 bytes of each channel.
inline uint8x16x3_t mergeStep(const uint8x16x3_t &t)
{
    const uint64x2_t evens = vreinterpretq_u64_u8(vuzp1q_u8(t.val[2], t.val[2]));
    const uint64x2_t odds = vreinterpretq_u64_u8(vuzp2q_u8(t.val[0], t.val[0]));
    return {{vuzp1q_u8(t.val[0], t.val[1]), vreinterpretq_u8_u64(vzip1q_u64(evens, odds)),
             vuzp2q_u8(t.val[1], t.val[2])}};
}

inline uint8x16x3_t split(uint8x16x3_t t)
{
    for (int round = 0; round < 4; ++round) {
        t = splitStep(t);
    }
    return t;
}

inline uint8x16x3_t merge(uint8x16x3_t t)
{
    for (int round = 0; round < 4; ++round) {
        t = mergeStep(t);
    }
    return t;
}

inline uint8x16x3_t loadBgr16(const uint8_t *p)
{
    return split({{vld1q_u8(p), vld1q_u8(p + 16), vld1q_u8(p + 32)}});
}

inline void storeBgr16(uint8_t *p, const uint8x16x3_t &v)
{
    const uint8x16x3_t m = merge(v);
    vst1q_u8(p, m.val[0]);
    vst1q_u8(p + 16, m.val[1]);
    vst1q_u8(p + 32, m.val[2]);
}

// 8 pixels: lane k of a channel comes from byte 3k + channel, so the lower lanes depend on
// the first 24 bytes only; the rest of the registers is zero.
inline uint8x8x3_t loadBgr8(const uint8_t *p)
{
    const uint8x16_t zero = vdupq_n_u8(0);
    const uint8x16x3_t s = split({{vld1q_u8(p), vcombine_u8(vld1_u8(p + 16), vget_low_u8(zero)), zero}});
    return {{vget_low_u8(s.val[0]), vget_low_u8(s.val[1]), vget_low_u8(s.val[2])}};
}

// Each byte of x three times over (byte n of the 48 is byte n / 3 of x: one value per pixel
// spread over the pixel's three channels), as the merge of three copies.
inline uint8x16x3_t spreadBytes3(uint8x16_t x) { return merge({{x, x, x}}); }

#endif

}  // namespace zelto::lanes
