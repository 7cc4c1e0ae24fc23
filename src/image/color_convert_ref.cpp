// Scalar references of the colour conversions: one pixel at a time, the coefficient set
// chosen by whether the column lies in the 8-pixel block part of the row.
#include <cstddef>

#include "image/color_convert.h"
#include "image/color_pixel.h"

namespace zelto {
namespace {

using namespace colorpx;

// Columns [0, blockColumns) belong to whole 8-pixel blocks.
int32_t blockColumns(int32_t width) { return width > 0 ? width / 8 * 8 : 0; }

// uIndex: position of U within a chroma pair (1 for NV21, 0 for NV12).
void yuvToBgrRef(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
                 uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height, int uIndex)
{
    // A chroma pair serves two columns and two rows, so odd sizes are refused before anything is
    // written. A zero or negative even width passes this test, but the column loop then never
    // runs.
    if (width % 2 != 0 || height % 2 != 0 || height < 2) {
        return;
    }
    // For width 22 this is 16: columns 0-15 take the block coefficient and 16-21 the pair one.
    const int32_t blocks = blockColumns(width);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t *yRow = yPlane + static_cast<ptrdiff_t>(row) * yStride;
        // Rows 0 and 1 read chroma row 0, rows 2 and 3 chroma row 1. The cast keeps the offset
        // from being multiplied in 32 bits.
        const uint8_t *uvRow = uvPlane + static_cast<ptrdiff_t>(row / 2) * uvStride;
        uint8_t *out = bgr + static_cast<ptrdiff_t>(row) * bgrStride;
        for (int32_t x = 0; x < width; ++x) {
            // Clearing the lowest bit finds the start of the pair: columns 6 and 7 both read
            // chroma bytes 6 and 7.
            const uint8_t *pair = uvRow + (x & ~1);
            const float u = static_cast<float>(pair[uIndex]) - 128.0f;
            const float v = static_cast<float>(pair[1 - uIndex]) - 128.0f;
            // The limit is a multiple of 8 and so even, which means the two columns of a pair
            // never get different coefficients.
            yuvToBgr(yRow[x], u, v, x < blocks ? kBlockUToG : kPairUToG, out + 3 * x);
        }
    }
}

void bgrToYuvRef(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
                 int32_t yStride, int32_t uvStride, int32_t width, int32_t height, int uIndex)
{
    if (height < 2) {
        return;
    }
    const int32_t blocks = blockColumns(width);
    // Each pass consumes two rows and fills two luma rows and one chroma row. With height 5 it
    // runs for rows 0 and 2, and row 4 has no partner.
    for (int32_t row = 0; row + 1 < height; row += 2) {
        const uint8_t *in = bgr + static_cast<ptrdiff_t>(row) * bgrStride;
        uint8_t *yTop = yPlane + static_cast<ptrdiff_t>(row) * yStride;
        uint8_t *uvRow = uvPlane + static_cast<ptrdiff_t>(row / 2) * uvStride;
        for (int32_t x = 0; x + 1 < width; x += 2) {
            const ChromaCoeffs &coeffs = x < blocks ? kBlockChroma : kPairChroma;
            // One call covers the 2 x 2 block: it is handed both luma positions and returns the
            // single chroma pair the four pixels share.
            const ChromaPair c = bgrBlockToYuv(in + 3 * x, bgrStride, yTop + x, yTop + yStride + x, coeffs);
            // x is even here, so the pair occupies bytes x and x + 1, and uIndex decides which of
            // them holds U.
            uvRow[x + uIndex] = c.u;
            uvRow[x + 1 - uIndex] = c.v;
        }
    }
}

}  // namespace

void nv21ToBgrRef(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
                  uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height)
{
    yuvToBgrRef(yPlane, uvPlane, yStride, uvStride, bgr, bgrStride, width, height, 1);
}

void nv12ToBgrRef(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
                  uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height)
{
    yuvToBgrRef(yPlane, uvPlane, yStride, uvStride, bgr, bgrStride, width, height, 0);
}

void bgrToNv21Ref(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
                  int32_t yStride, int32_t uvStride, int32_t width, int32_t height)
{
    bgrToYuvRef(bgr, bgrStride, yPlane, uvPlane, yStride, uvStride, width, height, 1);
}

void bgrToNv12Ref(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
                  int32_t yStride, int32_t uvStride, int32_t width, int32_t height)
{
    bgrToYuvRef(bgr, bgrStride, yPlane, uvPlane, yStride, uvStride, width, height, 0);
}

}  // namespace zelto
