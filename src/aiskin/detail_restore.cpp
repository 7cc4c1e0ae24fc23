/*
 * Turns the difference between a crop before and after retouching into a smoothed weight map, and
 * uses such a map to put fine detail back into a picture. The weight starts from the per-pixel
 * change, is capped by how much local texture survived, and is then box-averaged. The add-back is
 * a separate step that reads a packed map as wide as its output picture. Working memory comes from
 * the caller, and its planes are reused between steps, so the order of calls matters.
 */
#include "aiskin/detail_restore.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "aiskin/box_means.h"
#include "aiskin/detail_kernels.h"

namespace zelto {

namespace {

constexpr int32_t kFullBoostLevel = 30;
constexpr int32_t kTextureRadius = 4;
// The weight of plain skin at soften 100.
constexpr int32_t kPlainSkinLeast = 40;

}  // namespace

void cropTexture(const Image *crop, uint8_t *texture, uint8_t *temp, int32_t *scratch)
{
    const int32_t w = crop->width, h = crop->height;
    const uint8_t *luma = crop->data[0];
    if (crop->stride[0] != w) {
        for (int32_t y = 0; y < h; ++y) {
            std::memcpy(texture + static_cast<ptrdiff_t>(y) * w, luma + static_cast<ptrdiff_t>(y) * crop->stride[0],
                        static_cast<size_t>(w));
        }
        // The box mean takes no stride, so padded rows are packed first. Borrowing texture for
        // this works because luma is last read before the final mean overwrites it.
        luma = texture;
    }
    boxMeanOf(luma, w, h, 1, temp, scratch);
    absDifference(luma, temp, temp, w * h);
    boxMeanOf(temp, w, h, kTextureRadius, texture, scratch);
}

uint8_t detailWeightTop(int32_t softenLevel)
{
    // Level 15 gives 128 + 38 * 15 / 30 = 147.
    return static_cast<uint8_t>(128 + 38 * std::clamp(softenLevel, 0, kFullBoostLevel) / kFullBoostLevel);
}

uint8_t detailWeightBase(int32_t softenLevel, int32_t faceWidth, int32_t n)
{
    // The share of the face beyond the crop's reach, 0 to 256; none for an empty crop.
    const int32_t share = n > 0 ? std::clamp((faceWidth - n) * 512 / n, 0, 256) : 0;
    // For a face 320 wide and n = 256, share is 64 * 512 / 256 = 128; at level 50 the weight is
    // 128 - 88 * 50 * 128 / 25600 = 106.
    return static_cast<uint8_t>(128 - (128 - kPlainSkinLeast) * std::clamp(softenLevel, 0, 100) * share / (100 * 256));
}

void detailWeightWith(const Image *before, const Image *after, const uint8_t *textureBefore, int32_t softenLevel,
                      int32_t faceWidth, uint8_t *weightOut, uint8_t *scratch, int32_t *integral)
{
    const uint8_t top = detailWeightTop(softenLevel);
    const int32_t w = before->width, h = before->height;
    uint8_t *raw = scratch, *textureAfter = scratch + static_cast<size_t>(w) * h;
    // Here raw is just temporary space, so this must run before the raw weight is written to it.
    cropTexture(after, textureAfter, raw, integral);
    rawDetailWeight(before->data[0], before->stride[0], after->data[0], after->stride[0], raw, w, h, top);
    limitDetailWeight(raw, textureBefore, textureAfter, detailWeightBase(softenLevel, faceWidth, w), top, w * h);
    boxMeanOf(raw, w, h, 4, weightOut, integral);
}

void buildDetailWeight(const Image *before, const Image *after, int32_t softenLevel, int32_t faceWidth,
                       uint8_t *weightOut, uint8_t *scratch, int32_t *integral)
{
    // The third plane, because detailWeightWith overwrites the first two while it still needs this
    // texture.
    uint8_t *textureBefore = scratch + 2 * static_cast<size_t>(before->width) * before->height;
    cropTexture(before, textureBefore, scratch, integral);
    detailWeightWith(before, after, textureBefore, softenLevel, faceWidth, weightOut, scratch, integral);
}

namespace {

// Rows of one plane; weight row of plane row y is y * weightStep.
void addBackPlane(const uint8_t *u, int32_t uStride, const uint8_t *l, int32_t lStride, uint8_t *o,
                  int32_t oStride, const uint8_t *weight, int32_t weightStep, int32_t w, int32_t rows)
{
    for (int32_t y = 0; y < rows; ++y) {
        addBackDetailRow(u + static_cast<ptrdiff_t>(y) * uStride, l + static_cast<ptrdiff_t>(y) * lStride,
                         weight + static_cast<ptrdiff_t>(y) * weightStep,
                         o + static_cast<ptrdiff_t>(y) * oStride, w);
    }
}

}  // namespace

void addBackDetail(const Image *unretouched, Image *out, const Image *low, const uint8_t *weight)
{
    // The detail is added onto what out already holds, so a second call would add it twice.
    const int32_t w = out->width, h = out->height;
    addBackPlane(unretouched->data[0], unretouched->stride[0], low->data[0], low->stride[0], out->data[0],
                 out->stride[0], weight, w, w, h);
    // A chroma row is also w bytes, and each byte takes the weight of its own column; the doubled
    // step skips the odd weight rows.
    addBackPlane(unretouched->data[1], unretouched->stride[1], low->data[1], low->stride[1], out->data[1],
                 out->stride[1], weight, 2 * w, w, h / 2);
}

}  // namespace zelto
