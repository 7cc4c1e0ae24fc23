#include "aiskin/detail_restore.h"

#include <algorithm>
#include <cstddef>

#include "aiskin/detail_kernels.h"
#include "image/integral.h"

namespace zelto {

namespace {

constexpr int32_t kFullBoostLevel = 30;

}  // namespace

uint8_t detailWeightTop(int32_t softenLevel)
{
    return static_cast<uint8_t>(128 + 38 * std::clamp(softenLevel, 0, kFullBoostLevel) / kFullBoostLevel);
}

void buildDetailWeight(const Image *before, const Image *after, uint8_t top, uint8_t *weightOut, uint8_t *scratch,
                       int32_t *integral)
{
    const int32_t w = before->width, h = before->height;
    rawDetailWeight(before->data[0], before->stride[0], after->data[0], after->stride[0], scratch, w, h, top);
    buildIntegral(scratch, w, h, integral, w + 1);
    boxMean(weightOut, w, h, 4, integral);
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
    const int32_t w = out->width, h = out->height;
    addBackPlane(unretouched->data[0], unretouched->stride[0], low->data[0], low->stride[0], out->data[0],
                 out->stride[0], weight, w, w, h);
    addBackPlane(unretouched->data[1], unretouched->stride[1], low->data[1], low->stride[1], out->data[1],
                 out->stride[1], weight, 2 * w, w, h / 2);
}

}  // namespace zelto
