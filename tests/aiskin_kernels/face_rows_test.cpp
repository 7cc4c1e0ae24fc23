// The face finish's pairs of upscaled rows: every pair of rows, in order and after a jump, is
// the two rows that select and writeRow make one at a time and the rows of the whole-picture
// resize, for upscales where neighbouring rows share a source pair and where they do not, and
// widths off the vector steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "aiskin/face_rows.h"
#include "aiskin_kernels/random_bytes.h"
#include "image/image.h"
#include "image/resize.h"
#include "image/row_upscale.h"

namespace zelto {
namespace {

struct Case {
    int srcW, srcH, dstW, dstH;
};

TEST(FaceRows, PairsOfRowsMatchTheRowByRowUpscale)
{
    const Case cases[] = {
        {256, 256, 600, 600},   // the 600-pixel face: most pairs shared
        {256, 256, 300, 300},   // below 2x: few pairs shared
        {192, 192, 72, 88},     // a downscale in width, width off 16
        {256, 256, 1920, 1080},
        {100, 100, 902, 900},   // every pair shared
        {17, 9, 34, 2},         // one pair of rows
    };
    std::mt19937 rng(11);
    for (const Case &c : cases) {
        const int stride = c.srcW + 5;
        const std::vector<uint8_t> src = randomBytes(static_cast<size_t>(stride) * c.srcH, rng);
        std::vector<uint8_t> whole(static_cast<size_t>(c.dstW) * c.dstH);
        Image srcImage{}, wholeImage{};
        srcImage.format = wholeImage.format = kZEImageFormat_GRAY;
        srcImage.width = c.srcW;
        srcImage.height = c.srcH;
        srcImage.stride[0] = stride;
        srcImage.data[0] = const_cast<uint8_t *>(src.data());
        wholeImage.width = wholeImage.stride[0] = c.dstW;
        wholeImage.height = c.dstH;
        wholeImage.data[0] = whole.data();
        resizeGrey(&srcImage, &wholeImage, 0, c.dstH);
        RowUpscale fast, ref;
        fast.configure(RowUpscale::Plane::kLuma, c.srcW, c.srcH, c.dstW, c.dstH);
        ref.configure(RowUpscale::Plane::kLuma, c.srcW, c.srcH, c.dstW, c.dstH);
        std::vector<uint8_t> a(c.dstW), b(c.dstW), refA(c.dstW), refB(c.dstW);
        std::vector<int> rows;
        for (int y = 0; y < c.dstH; y += 2) rows.push_back(y);
        rows.push_back(c.dstH / 2 & ~1);  // a pair again after the last one, out of order
        rows.push_back(0);
        for (int y : rows) {
            upscaleRowPair(fast, src.data(), stride, y, c.dstW, a.data(), b.data());
            upscaleRowPairRef(ref, src.data(), stride, y, c.dstW, refA.data(), refB.data());
            ASSERT_EQ(a, refA) << c.srcW << " -> " << c.dstW << " x " << c.dstH << ", row " << y;
            ASSERT_EQ(b, refB) << c.srcW << " -> " << c.dstW << " x " << c.dstH << ", row " << y + 1;
            const auto wholeRow = whole.begin() + static_cast<ptrdiff_t>(y) * c.dstW;
            ASSERT_TRUE(std::equal(a.begin(), a.end(), wholeRow)) << "row " << y;
            ASSERT_TRUE(std::equal(b.begin(), b.end(), wholeRow + c.dstW)) << "row " << y + 1;
        }
    }
}

}  // namespace
}  // namespace zelto
