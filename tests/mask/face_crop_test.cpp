// The face crop of the mask against the bilinear formula worked pixel by pixel: crops larger
// and smaller than the mask, positions past its borders, weights that round up to a whole
// pixel (256), columns near and far apart, and widths past one column block and off the
// vector steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "mask/face_crop.h"
#include "mask/grey_picture.h"

namespace zelto {
namespace {

using test::Grey;

struct Tap {
    int first, second, weight;
};

// The mask pixels around a clamped position and the second one's weight, rounded to 1/256.
Tap tapOf(float position, int size)
{
    const float p = std::clamp(position, 0.0f, static_cast<float>(size - 1));
    const int first = static_cast<int>(std::floor(p));
    return {first, std::min(first + 1, size - 1), static_cast<int>((p - static_cast<float>(first)) * 256.0f + 0.5f)};
}

uint8_t expectedPixel(const Grey &mask, CropAxis x, CropAxis y, int i, int j)
{
    const Tap tx = tapOf(x.start + static_cast<float>(i) * x.step, mask.image.width);
    const Tap ty = tapOf(y.start + static_cast<float>(j) * y.step, mask.image.height);
    auto across = [&](int row) { return (256 - tx.weight) * mask.at(tx.first, row) + tx.weight * mask.at(tx.second, row); };
    return static_cast<uint8_t>(((256 - ty.weight) * across(ty.first) + ty.weight * across(ty.second) + 32768) >> 16);
}

struct Case {
    int maskW, maskH, outW, outH;
    CropAxis x, y;
};

TEST(FaceCrop, EveryPixelIsTheBilinearFormula)
{
    const Case cases[] = {
        {240, 135, 256, 256, {40.3f, 0.23f}, {20.7f, 0.31f}},    // the usual crop: enlarged
        {240, 135, 128, 128, {-10.0f, 1.7f}, {-5.5f, 1.3f}},     // before the top left border, shrunk
        {60, 40, 200, 72, {30.0f, 0.5f}, {20.0f, 0.5f}},         // past the bottom right border
        {64, 64, 100, 90, {0.999f, 0.5f}, {2.998f, 0.25f}},      // weights that round to 256
        {33, 17, 17, 3, {1.0f, 1.0f}, {0.0f, 7.0f}},             // whole pixels, rows far apart
        {240, 135, 96, 64, {3.0f, 2.5f}, {1.0f, 1.9f}},          // columns too far apart for one lookup
    };
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const Case &c : cases) {
        Grey mask(c.maskW, c.maskH);
        for (uint8_t &p : mask.pixels) p = static_cast<uint8_t>(byte(rng));
        Grey out(c.outW, c.outH);
        sampleMaskCrop(mask.image, c.x, c.y, &out.image);
        for (int j = 0; j < c.outH; ++j) {
            for (int i = 0; i < c.outW; ++i) {
                ASSERT_EQ(out.at(i, j), expectedPixel(mask, c.x, c.y, i, j))
                    << c.maskW << " x " << c.maskH << " -> " << c.outW << " x " << c.outH << " at " << i << ", " << j;
            }
        }
    }
}

}  // namespace
}  // namespace zelto
