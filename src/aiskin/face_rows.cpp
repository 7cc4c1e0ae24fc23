/*
 * Makes two neighbouring rows of an upscale, either one after the other or in a single blend when
 * both lie between the same two source rows. The scalar build takes the row-by-row path for every
 * pair.
 */
#include "aiskin/face_rows.h"

#include "image/resize_rows.h"

namespace zelto {

void upscaleRowPairRef(RowUpscale &upscale, const uint8_t *src, int stride, int y, int width, uint8_t *rowA,
                       uint8_t *rowB)
{
    upscale.select(src, stride, y);
    upscale.writeRow(0, width, upscale.weightOf(y), rowA);
    upscale.select(src, stride, y + 1);
    upscale.writeRow(0, width, upscale.weightOf(y + 1), rowB);
}

#ifdef ZELTO_FORCE_SCALAR

void upscaleRowPair(RowUpscale &upscale, const uint8_t *src, int stride, int y, int width, uint8_t *rowA,
                    uint8_t *rowB)
{
    upscaleRowPairRef(upscale, src, stride, y, width, rowA, rowB);
}

#else

void upscaleRowPair(RowUpscale &upscale, const uint8_t *src, int stride, int y, int width, uint8_t *rowA,
                    uint8_t *rowB)
{
    // A whole-row select leaves the pair split on the vector unit.
    upscale.select(src, stride, y);
    // When row y + 1 has moved on to another source pair, the held split serves rowA alone, and
    // rowB needs its own select first.
    if (!upscale.usesCurrentPair(y + 1)) {
        upscale.writeRow(0, width, upscale.weightOf(y), rowA);
        upscale.select(src, stride, y + 1);
        upscale.writeRow(0, width, upscale.weightOf(y + 1), rowB);
        return;
    }
    resize_rows::blendSplitTwo(upscale.split(), upscale.weightOf(y), rowA, upscale.weightOf(y + 1), rowB, width);
}

#endif

}  // namespace zelto
