/*
 * Checks that a face region saved before retouching is blended back over the retouched frame by
 * the face's weight. The tests call keep() on the untouched frame, overwrite its pixels in place
 * of the library's work, then call mix() on the same frame; keep() must come first, as the old
 * pixels are gone afterwards. The region's geometry is tested on its own, and the blend test then
 * uses it to find the middle and the borders to sample.
 */
#include "face_fade.h"

#include <gtest/gtest.h>

namespace glimra_tracking {
namespace {

constexpr int kW = 96, kH = 64;

struct Frame {
    // NV21 holds a full-size luma plane, then interleaved chroma at half the rows: 96 * 64 = 6144
    // bytes plus 3072. The image points into this vector, so a copied Frame would still refer to
    // the original's pixels.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH * 3 / 2);
    Image image{};
    explicit Frame(uint8_t value)
    {
        std::fill(pixels.begin(), pixels.end(), value);
        image.format = kZEImageFormat_NV21;
        image.width = kW;
        image.height = kH;
        image.data[0] = pixels.data();
        image.data[1] = pixels.data() + kW * kH;
        image.stride[0] = image.stride[1] = kW;
    }
    uint8_t luma(int x, int y) const { return pixels[static_cast<size_t>(y * kW + x)]; }
    // Here x counts bytes, two to a chroma pair, and y counts chroma rows, one for every two luma
    // rows.
    uint8_t chroma(int x, int y) const { return pixels[static_cast<size_t>(kW * kH + y * kW + x)]; }
};

glimra_demo::HostFaces oneFace()
{
    glimra_demo::HostFaces faces;
    faces.rects.push_back({30, 20, 61, 43});  // 32 x 24
    return faces;
}

TEST(FaceFade, RegionIsTheLibrarysEnlargedRectangleWithEvenEdges)
{
    const cv::Rect r = retouchRegion({30, 20, 61, 43}, kW, kH);
    // The smaller side is 24: 24 * 9 / 40 = 5 across, 24 * 3 / 8 = 9 up and down.
    EXPECT_EQ(r, cv::Rect(24, 10, 44, 44));
    // This face is 41 x 41, so it grows by 9 across and 15 up and down. Left and top stop at the
    // frame's edge, and the exclusive ends are 40 + 9 + 1 = 50 and 40 + 15 + 1 = 56.
    EXPECT_EQ(retouchRegion({0, 0, 40, 40}, kW, kH), cv::Rect(0, 0, 50, 56));
}

TEST(FaceFade, MixesTheKeptRegionBackByTheWeight)
{
    // Before: 100 everywhere. The "library" sets the whole frame to 200.
    struct Case { double weight; int middle; };
    // The weight is the retouched frame's share: 0.25 gives 0.25 * 200 + 0.75 * 100 = 125.
    for (const Case &c : {Case{0.0, 100}, Case{0.25, 125}, Case{0.5, 150}}) {
        Frame frame(100);
        FaceFade fade;
        const glimra_demo::HostFaces faces = oneFace();
        fade.keep(frame.image, faces, {c.weight});
        std::fill(frame.pixels.begin(), frame.pixels.end(), 200);
        fade.mix(&frame.image);
        const cv::Rect r = retouchRegion(faces.rects[0], kW, kH);
        const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        EXPECT_EQ(frame.luma(cx, cy), c.middle) << c.weight;
        // Clearing the lowest bit of cx lands on the first byte of a pair; the region's middle
        // (46, 32) is read at byte 46 of chroma row 16.
        EXPECT_EQ(frame.chroma(cx & ~1, cy / 2), c.middle) << c.weight;
        EXPECT_EQ(frame.chroma((cx & ~1) + 1, cy / 2), c.middle) << "both bytes of a pair alike";
        // Outside the region the retouched frame stays; at its border nearly so.
        EXPECT_EQ(frame.luma(r.x - 1, cy), 200);
        EXPECT_EQ(frame.luma(cx, r.y + r.height), 200);
        EXPECT_GT(frame.luma(r.x, cy), 190);
        // From the border inwards the mix falls steadily to the middle's.
        for (int x = r.x; x < cx; ++x) EXPECT_GE(frame.luma(x, cy), frame.luma(x + 1, cy)) << x;
    }
}

TEST(FaceFade, FullWeightFacesAreLeftAlone)
{
    Frame frame(100);
    FaceFade fade;
    fade.keep(frame.image, oneFace(), {1.0});
    std::fill(frame.pixels.begin(), frame.pixels.end(), 200);
    fade.mix(&frame.image);
    for (uint8_t v : frame.pixels) ASSERT_EQ(v, 200);
}

}  // namespace
}  // namespace glimra_tracking
