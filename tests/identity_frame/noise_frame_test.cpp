// A frame of luma noise around a skin tone through the public functions with networks that
// return their input, at the soften levels without the guided soften (up to 80). The face
// goes to the network size and back, and the detail that the round trip lost is added back
// weighted: nothing there is meant to move the mean luma. A rounding toward minus infinity
// of the weighted detail, or a blend that divides by 256, darkens the face by about a level
// (-0.5 and -0.7 alone, -1.1 together); unbiased arithmetic keeps the mean within a few
// hundredths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "host_frames.h"
#include "zelto_glimra.h"

using namespace zelto::test;

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

TEST(NoiseFrame, MeanLumaOfTheFaceStaysWhereItWasBelowTheGuidedSoften)
{
    BeautyHandle *handle = initialisedHandle(kWidth, kHeight);
    ASSERT_NE(handle, nullptr);
    setValue(handle, kZEzglm_skinColor_switch, 0);
    HostFaces faces(kWidth, kHeight, 1);  // face box x 0..79, y 80..159
    std::vector<uint8_t> luma(kWidth * kHeight), chroma(kWidth * kHeight / 2), out(luma.size() + chroma.size());
    Image src{}, dst{};
    for (Image *image : {&src, &dst}) {
        image->format = kZEImageFormat_NV21;
        image->width = kWidth;
        image->height = kHeight;
        image->stride[0] = image->stride[1] = kWidth;
    }
    dst.data[0] = out.data();
    dst.data[1] = out.data() + luma.size();
    for (int level : {20, 60, 80}) {
        for (unsigned seed : {1u, 2u}) {
            std::mt19937 rng(seed);
            std::uniform_int_distribution<int> noise(-40, 40);
            for (uint8_t &b : luma) b = static_cast<uint8_t>(150 + noise(rng));
            for (size_t i = 0; i < chroma.size(); i += 2) {
                chroma[i] = 155;  // V
                chroma[i + 1] = 105;
            }
            src.data[0] = luma.data();
            src.data[1] = chroma.data();
            setValue(handle, kZEzglm_skinSoften_level, level);
            ProcParam param{};
            faces.fill(param);
            param.srcImage = &src;
            param.dstImage = &dst;
            ASSERT_EQ(zeltoGlimraProcess(handle, &param), 0);
            // The face box grown by the retouch region, well inside the frame's left third.
            double shift = 0.0;
            long pixels = 0;
            for (int y = 60; y < 180; ++y) {
                for (int x = 0; x < 100; ++x) {
                    shift += out[y * kWidth + x] - luma[y * kWidth + x];
                    ++pixels;
                }
            }
            EXPECT_LT(std::fabs(shift / pixels), 0.05) << "soften " << level << " seed " << seed;
        }
    }
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
}

}  // namespace
