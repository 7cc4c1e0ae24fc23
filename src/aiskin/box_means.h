// Box means of a byte plane for the soften analysis: the same bytes as an integral image and
// boxMean (image/integral.h). On Arm straight from the plane's rows with 16-bit running sums,
// which take fewer instructions than the 32-bit table; other processors, whose baseline
// vector units (through the translation) widen and convert 16-bit lanes slowly, build the
// table.
#pragma once

#include <cstdint>

namespace zelto {

constexpr int32_t kMaxBoxRadius = 4;

// 32-bit values of scratch that boxMeanOf needs for a w x h plane: on Arm one row of 16-bit
// column sums with room around it, elsewhere the integral image.
constexpr int32_t boxScratchCount(int32_t w, int32_t h)
{
#if defined(__aarch64__) && !defined(ZELTO_FORCE_SCALAR)
    static_cast<void>(h);
    return (w + 1) / 2 + kMaxBoxRadius + 8;
#else
    return (w + 1) * (h + 1);
#endif
}

// dst (w x h, rows packed) = the mean of the (2 radius + 1)-square window around each pixel of
// the packed w x h plane src, clipped at the plane's edges and rounded half up:
// (sum + n / 2) / n for the n pixels inside. radius 0..kMaxBoxRadius; scratch holds
// boxScratchCount(w, h) values.
void boxMeanOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, int32_t *scratch);

// The box means of two radii of the same plane, into dst and dst2.
void boxMeansOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, int32_t radius2,
                uint8_t *dst2, int32_t *scratch);

// Scalar reference, window by window from the definition; same bytes as the above.
void boxMeanOfRef(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst);

}  // namespace zelto
