/*
 * Checks how tracked faces with fractional landmarks become the whole-pixel records handed to the
 * host. trackAt() builds a face with known bounds, and HostRecords::build() fills the records and
 * the weights from a list of such faces. The rounding depends on the face's previous values, so
 * the hovering test passes every frame through one HostRecords object and keeps the same id; the
 * first result goes to a separate output to compare with.
 */
#include "host_records.h"

#include <gtest/gtest.h>

namespace glimra_tracking {
namespace {

TEST(HostRecords, SteadyRoundKeepsThePreviousValueNearTheHalf)
{
    struct Case { double value; int32_t previous, want; };
    const Case cases[] = {
        {10.0, 10, 10}, {10.79, 10, 10}, {9.21, 10, 10},  // within 0.5 + 0.3: kept
        {10.81, 10, 11}, {9.19, 10, 9},                   // beyond: rounded
        {14.2, 10, 14}, {-3.6, 0, -4},                    // far moves round normally
    };
    // With a previous value of 10, the value 10.79 is 0.79 away and stays 10, though plain
    // rounding would give 11; 10.81 is past the 0.8 limit and becomes 11.
    for (const Case &c : cases) EXPECT_EQ(steadyRound(c.value, c.previous), c.want) << c.value << " after " << c.previous;
}

Track trackAt(int id, float x, float y, float size)
{
    Track t;
    t.id = id;
    t.weight = 1;
    for (int i = 0; i < glimra_demo::kDlibPoints; ++i) {
        // Spreads the points over a grid of 9 columns and 8 rows. The divisors 8 and 7 put the
        // last column and row exactly at x + size and y + size, so the bounds expected below can
        // be read straight from the arguments.
        t.points[static_cast<size_t>(i)] =
            cv::Point2f(x + size * static_cast<float>(i % 9) / 8, y + size * static_cast<float>(i / 9) / 7);
    }
    return t;
}

TEST(HostRecords, PointsHoveringAboutAHalfPixelStayOnOneWholePixel)
{
    HostRecords records;
    glimra_demo::HostFaces first, faces;
    std::vector<double> weights;
    Track t = trackAt(1, 100.5f, 80.5f, 120);
    records.build({&t}, 640, 480, &first, &weights);
    // The smoothed face wobbles by +-0.25 px around the half pixel: no whole value may flip.
    for (int f = 0; f < 10; ++f) {
        // Plain rounding would flip between 100.25 and 100.75. A first rounding is at most 0.5 off
        // and the wobble adds 0.25, so each coordinate stays within 0.75 of its kept value, under
        // the 0.8 limit.
        const float d = f % 2 ? 0.25f : -0.25f;
        t = trackAt(1, 100.5f + d, 80.5f - d, 120);
        records.build({&t}, 640, 480, &faces, &weights);
        EXPECT_EQ(faces.points, first.points) << f;
        EXPECT_EQ(faces.rects[0].left, first.rects[0].left);
        EXPECT_EQ(faces.rects[0].bottom, first.rects[0].bottom);
    }
    // A real move goes through.
    t = trackAt(1, 103.5f, 80.5f, 120);
    // Three pixels exceed the limit, so the old value no longer holds the edge back.
    records.build({&t}, 640, 480, &faces, &weights);
    EXPECT_EQ(faces.rects[0].left, first.rects[0].left + 3);
}

TEST(HostRecords, RecordsOfEveryShownFaceInOrderWithWeights)
{
    HostRecords records;
    glimra_demo::HostFaces faces;
    std::vector<double> weights;
    Track a = trackAt(4, 300, 100, 150), b = trackAt(9, 40, 60, 90);
    b.weight = 0.5;
    records.build({&a, &b}, 640, 480, &faces, &weights);
    ASSERT_EQ(faces.count(), 2);
    EXPECT_EQ(weights, (std::vector<double>{1.0, 0.5}));
    // Each outline point takes two entries, x then y, but only one confidence; the poses take
    // three values per face.
    EXPECT_EQ(faces.points.size(), 2u * 2 * glimra_demo::kOutlinePoints);
    EXPECT_EQ(faces.confidences.size(), 2u * glimra_demo::kOutlinePoints);
    EXPECT_EQ(faces.poses.size(), 6u);
    // The rectangle is the landmarks' bounds (right and bottom inclusive as whole pixels).
    EXPECT_EQ(faces.rects[0].left, 300);
    // The grid spans the full size: 300 + 150 = 450, and for the second face 60 + 90 = 150 at the
    // bottom.
    EXPECT_EQ(faces.rects[0].right, 450);
    EXPECT_EQ(faces.rects[1].top, 60);
    EXPECT_EQ(faces.rects[1].bottom, 150);
    // The first point of the jaw is dlib's point 0.
    EXPECT_EQ(faces.points[0], 300);
    EXPECT_EQ(faces.points[1], 100);
}

TEST(HostRecords, RectangleStaysInsideTheFrame)
{
    HostRecords records;
    glimra_demo::HostFaces faces;
    std::vector<double> weights;
    Track t = trackAt(1, -30, 400, 150);
    // The landmarks run from -30 to 120 across and from 400 to 550 down, so the left edge is cut
    // to 0 and the bottom to 479, the last row of 480.
    records.build({&t}, 640, 480, &faces, &weights);
    EXPECT_EQ(faces.rects[0].left, 0);
    EXPECT_EQ(faces.rects[0].bottom, 479);
}

}  // namespace
}  // namespace glimra_tracking
