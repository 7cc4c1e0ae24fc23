#include "mask/face_crop.h"

#include <algorithm>

namespace zelto {
namespace {

// The two mask pixels around a position and the 8-bit weight of the second one.
struct Tap {
    int32_t first;
    int32_t second;
    int32_t weight;
};

Tap tapAt(float position, int32_t size)
{
    const float p = std::min(std::max(position, 0.0f), static_cast<float>(size - 1));
    const int32_t first = static_cast<int32_t>(p);
    const int32_t weight = static_cast<int32_t>((p - static_cast<float>(first)) * 256.0f + 0.5f);
    return {first, std::min(first + 1, size - 1), weight};
}

}  // namespace

void sampleMaskCrop(const Image &mask, CropAxis x, CropAxis y, Image *out)
{
    if (mask.width < 1 || mask.height < 1) {
        return;
    }
    for (int32_t r = 0; r < out->height; ++r) {
        const Tap ty = tapAt(y.start + static_cast<float>(r) * y.step, mask.height);
        const uint8_t *top = mask.data[0] + static_cast<int64_t>(ty.first) * mask.stride[0];
        const uint8_t *bottom = mask.data[0] + static_cast<int64_t>(ty.second) * mask.stride[0];
        uint8_t *dst = out->data[0] + static_cast<int64_t>(r) * out->stride[0];
        for (int32_t i = 0; i < out->width; ++i) {
            const Tap tx = tapAt(x.start + static_cast<float>(i) * x.step, mask.width);
            const int32_t upper = (256 - tx.weight) * top[tx.first] + tx.weight * top[tx.second];
            const int32_t lower = (256 - tx.weight) * bottom[tx.first] + tx.weight * bottom[tx.second];
            dst[i] = static_cast<uint8_t>(((256 - ty.weight) * upper + ty.weight * lower + 32768) >> 16);
        }
    }
}

}  // namespace zelto
