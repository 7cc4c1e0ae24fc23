// Quarter and half turns: the turning rule on small hand-made pictures, the angles and sizes
// that do nothing, round trips, and the vector path against the scalar reference.
#include <gtest/gtest.h>

#include "image/resize.h"
#include "image_resize/pictures.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// Turns small numbered pictures and random ones, and compares the result with written-out bytes,
// with the source after a turn back, or with the scalar Ref functions. The destination of a
// quarter turn is built with width and height swapped, that of a half turn with the same sides.
// Where a call should do nothing or move just part of a plane, the destination's bytes are saved
// beforehand, because no return value tells what was done. The plane helpers copy the first n
// bytes of a plane, so rows follow one another without gaps only when stride and width are equal.
std::vector<uint8_t> plane0(const GuardedImage &p, size_t n) { return {p.plane0.data(), p.plane0.data() + n}; }
std::vector<uint8_t> plane1(const GuardedImage &p, size_t n) { return {p.plane1.data(), p.plane1.data() + n}; }

TEST(RotatePlaneQuarter, MovesEachByteByTheTurningRule)
{
    // 3 x 2 source   1 2 3
    //                4 5 6
    auto src = planeOf(3, 2, 3, {1, 2, 3, 4, 5, 6});
    struct Case {
        int angle;
        std::vector<uint8_t> expected;  // 2 x 3
    };
    // A turn by 90 is clockwise: destination (x, y) takes source (y, h - 1 - x), so (0, 0) gets
    // source (0, 1), which is 4. A turn by -90 takes source (w - 1 - y, x), so (0, 0) gets source
    // (2, 0), which is 3.
    for (const Case &c : {Case{90, {4, 1, 5, 2, 6, 3}}, Case{-90, {3, 6, 2, 5, 1, 4}}}) {
        GuardedImage dst(2, 3, 2, kZEImageFormat_GRAY);
        rotatePlaneQuarter(&dst.image, &src->image, c.angle);
        EXPECT_EQ(plane0(dst, 6), c.expected) << "angle " << c.angle;
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TEST(RotateYuv420, TurnsChromaPairsWhole)
{
    // 4 x 2 picture: luma 1..8, one chroma row of two pairs (11, 12), (13, 14).
    GuardedImage src(4, 2, 4, kZEImageFormat_NV12);
    for (int i = 0; i < 8; ++i) {
        src.plane0.data()[i] = static_cast<uint8_t>(i + 1);
    }
    const uint8_t pairs[] = {11, 12, 13, 14};
    std::copy(pairs, pairs + 4, src.plane1.data());
    struct Case {
        int angle;
        std::vector<uint8_t> luma, chroma;  // 2 x 4 destination, chroma 1 pair x 2 rows
    };
    // The two pairs lie side by side in the source and one above the other in the result. 90 puts
    // the left pair on top and -90 the right one, but 11 stays before 12 and 13 before 14, because
    // swapping the bytes within a pair would exchange the two chroma channels.
    const Case cases[] = {
        {90, {5, 1, 6, 2, 7, 3, 8, 4}, {11, 12, 13, 14}},
        {-90, {4, 8, 3, 7, 2, 6, 1, 5}, {13, 14, 11, 12}},
    };
    for (const Case &c : cases) {
        GuardedImage dst(2, 4, 2, kZEImageFormat_NV12);
        rotateYuv420(&dst.image, &src.image, c.angle);
        EXPECT_EQ(plane0(dst, 8), c.luma) << "angle " << c.angle;
        EXPECT_EQ(plane1(dst, 4), c.chroma) << "angle " << c.angle;
        EXPECT_EQ(dst.image.width, 2);
        EXPECT_EQ(dst.image.height, 4);
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TEST(RotateYuv420, OtherAnglesAndTooSmallDestinationsDoNothing)
{
    std::mt19937 rng(1);
    auto src = randomPicture(16, 8, 16, kZEImageFormat_NV21, rng);
    auto dst = randomPicture(8, 16, 8, kZEImageFormat_NV21, rng);
    GuardedImage before(8, 16, 8, kZEImageFormat_NV21);
    std::copy(dst->plane0.data(), dst->plane0.data() + dst->plane0.size(), before.plane0.data());
    std::copy(dst->plane1.data(), dst->plane1.data() + dst->plane1.size(), before.plane1.data());
    // Only 90 and -90 count as quarter turns here. Angles are not normalised, so 270 does nothing
    // even though it is the same turn as -90.
    for (int angle : {180, 0, 45, -180, 270}) {
        rotateYuv420(&dst->image, &src->image, angle);
        rotatePlaneQuarter(&dst->image, &src->image, angle);
        expectSamePlanes(*dst, before);
    }
    // The source is 16 wide, so a quarter turn needs 16 destination rows and 14 are too few. The
    // copy still points at the planes of dst, so a partial turn would show in the comparison
    // below.
    Image small = dst->image;
    small.height = 14;
    rotateYuv420(&small, &src->image, 90);
    rotatePlaneQuarter(&small, &src->image, -90);
    Image empty = src->image;
    empty.width = 0;
    rotateYuv420(&dst->image, &empty, 90);
    expectSamePlanes(*dst, before);
}

// Square pictures let all three images have the same sides, and with stride equal to width the
// planes have no padding, so whole buffers can be compared; firstDifference gives -1 when they
// match.
TEST(RotatePlaneQuarter, QuarterTurnsBackAndForthGiveTheFirstPlane)
{
    std::mt19937 rng(17);
    for (int side : {1, 7, 8, 21, 64, 256}) {
        auto src = randomPicture(side, side, side, kZEImageFormat_NV21, rng);
        GuardedImage turned(side, side, side, kZEImageFormat_NV21);
        GuardedImage back(side, side, side, kZEImageFormat_NV21);
        rotateYuv420(&turned.image, &src->image, 90);
        rotateYuv420(&back.image, &turned.image, -90);
        SCOPED_TRACE(testing::Message() << "side " << side);
        EXPECT_EQ(firstDifference(back.plane0, src->plane0), -1);
        // Odd sides leave the last chroma column, which holds no whole pair, unturned.
        if (side % 2 == 0) {
            EXPECT_EQ(firstDifference(back.plane1, src->plane1), -1);
        }
        EXPECT_TRUE(turned.guardsIntact() && back.guardsIntact());
    }
}

TEST(RotatePlaneHalf, MovesOnlyTheBlockOfWholeEighths)
{
    std::mt19937 rng(4);
    auto src = randomPicture(12, 12, 12, kZEImageFormat_GRAY, rng);
    auto dst = randomPicture(12, 12, 12, kZEImageFormat_GRAY, rng);
    const std::vector<uint8_t> before = plane0(*dst, 144);
    rotatePlaneHalf(&dst->image, &src->image);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // 12 holds one whole block of 8, so source rows and columns 0..7 land turned in
            // destination rows and columns 4..11: destination (4, 4) takes source (7, 7) and (11,
            // 11) takes (0, 0). The first four rows and columns keep their old bytes.
            const bool moved = x >= 4 && y >= 4;
            const uint8_t want = moved ? src->plane0.data()[(11 - y) * 12 + 11 - x] : before[y * 12 + x];
            EXPECT_EQ(dst->plane0.data()[y * 12 + x], want) << "x " << x << " y " << y;
        }
    }
    EXPECT_TRUE(dst->guardsIntact());
}

TEST(RotatePlaneHalf, NarrowOrLowPlanesAreLeftAlone)
{
    std::mt19937 rng(8);
    struct Size {
        int w, h;
    };
    // Each size has a side below 8, so no whole block of 8 fits in that direction, however long
    // the other side is.
    for (const Size s : {Size{7, 20}, Size{40, 1}, Size{40, 7}, Size{0, 16}}) {
        auto src = randomPicture(s.w, s.h, s.w, kZEImageFormat_GRAY, rng);
        auto dst = randomPicture(s.w, s.h, s.w, kZEImageFormat_GRAY, rng);
        const std::vector<uint8_t> before = plane0(*dst, dst->plane0.size());
        rotatePlaneHalf(&dst->image, &src->image);
        EXPECT_EQ(plane0(*dst, dst->plane0.size()), before) << s.w << "x" << s.h;
        EXPECT_TRUE(dst->guardsIntact());
    }
}

struct TurnSize {
    int w, h;
};

// Sides below, at and between multiples of 8 and 16, face crops and a preview frame.
const TurnSize kTurnSizes[] = {{1, 1},   {2, 2},     {3, 5},     {8, 8},     {9, 17},   {16, 16},
                               {18, 30}, {33, 7},    {40, 24},   {63, 65},   {192, 192}, {256, 256},
                               {250, 98}, {1080, 1920}};

TEST(Rotations, VectorPathsMatchTheReference)
{
    std::mt19937 rng(31);
    for (const TurnSize &s : kTurnSizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        auto src = randomPicture(s.w, s.h, s.w, kZEImageFormat_NV21, rng);
        for (int angle : {90, -90}) {
            auto fast = randomPicture(s.h, s.w, s.h, kZEImageFormat_NV21, rng);
            GuardedImage ref(s.h, s.w, s.h, kZEImageFormat_NV21);
            // Starting both destinations from the same bytes matters for sides such as 3 x 5,
            // where an odd side leaves chroma bytes that neither function turns.
            std::copy(fast->plane0.data(), fast->plane0.data() + fast->plane0.size(), ref.plane0.data());
            std::copy(fast->plane1.data(), fast->plane1.data() + fast->plane1.size(), ref.plane1.data());
            rotateYuv420(&fast->image, &src->image, angle);
            rotateYuv420Ref(&ref.image, &src->image, angle);
            expectSamePlanes(*fast, ref);
            // The luma plane is turned the opposite way over the result of rotateYuv420. With the
            // same angle the right bytes would already be there, and a call that did nothing would
            // pass.
            rotatePlaneQuarter(&fast->image, &src->image, -angle);
            rotatePlaneQuarterRef(&ref.image, &src->image, -angle);
            expectSamePlanes(*fast, ref);
        }
        // A half turn keeps width and height, so new destinations are needed; they are grey
        // because just the luma plane of src is turned.
        auto fast = randomPicture(s.w, s.h, s.w, kZEImageFormat_GRAY, rng);
        GuardedImage ref(s.w, s.h, s.w, kZEImageFormat_GRAY);
        std::copy(fast->plane0.data(), fast->plane0.data() + fast->plane0.size(), ref.plane0.data());
        rotatePlaneHalf(&fast->image, &src->image);
        rotatePlaneHalfRef(&ref.image, &src->image);
        expectSamePlanes(*fast, ref);
        EXPECT_TRUE(src->guardsIntact());
    }
}

}  // namespace
