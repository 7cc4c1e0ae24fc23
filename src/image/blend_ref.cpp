// Scalar references of the masked blends.
#include <cstddef>

#include "image/blend.h"

namespace zelto {
namespace {

// The weighted sum of two bytes whose weights add to 255, divided by 255 and rounded.
uint8_t mix(uint32_t wa, uint32_t a, uint32_t wb, uint32_t b) { return static_cast<uint8_t>((wa * a + wb * b + 127) / 255); }

size_t pixelCount(int32_t width, int32_t height)
{
    // The sides are widened before the multiplication, so the product is not formed in 32-bit int.
    // A zero or negative side gives 0, and the loops below then touch no memory.
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

}  // namespace

void blendInsideMaskRef(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                        int32_t width, int32_t height)
{
    const size_t n = pixelCount(width, height);
    for (size_t p = 0; p < n; ++p) {
        const uint32_t m = mask[p];
        for (size_t c = 3 * p; c < 3 * p + 3; ++c) {
            // With m = 128, A = 200 and B = 100 the sum is 25600 + 12700 = 38300, and (38300 +
            // 127) / 255 gives 150. Both inputs are read before the byte is stored, which is why
            // out may alias either picture.
            out[c] = mix(m, imageA[c], 255 - m, imageB[c]);
        }
    }
}

void blendOutsideMaskRef(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                         int32_t width, int32_t height)
{
    const size_t n = pixelCount(width, height);
    for (size_t p = 0; p < n; ++p) {
        const uint32_t m = mask[p];
        for (size_t c = 3 * p; c < 3 * p + 3; ++c) {
            // Only the weights trade places: m = 255 gives (255 B + 127) / 255 = B.
            out[c] = mix(255 - m, imageA[c], m, imageB[c]);
        }
    }
}

}  // namespace zelto
