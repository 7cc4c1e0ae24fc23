// The 68-to-103 mapping on the sample portrait, held against the library's own face-mask
// template (its landmarks and the triangles of its warp), and its behaviour when the face
// moves, turns and scales.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "face_finder.h"
#include "outline_mapping.h"
#include "mask/mask_data.h"
#include "mask/mask_warper.h"

namespace glimra_demo::test {
namespace {

using Points = std::vector<cv::Point2f>;

// The library's template landmarks, in template pixels.
const Outline103 &templatePoints()
{
    static const Outline103 points = [] {
        Outline103 p;
        for (int i = 0; i < kOutlinePoints; ++i) {
            p[i] = cv::Point2f(zelto::kTemplateLandmarks[i][0], zelto::kTemplateLandmarks[i][1]);
        }
        return p;
    }();
    return points;
}

// The 107 points the library's warp draws its triangles between: the 103 points and the four
// corners of the face box that the library adds.
std::vector<cv::Point> warpPoints(const Outline103 &outline)
{
    std::vector<int32_t> in, out(2 * zelto::kOutlinePointCount);
    for (const cv::Point2f &p : outline) {
        in.push_back(static_cast<int32_t>(std::lround(p.x)));
        in.push_back(static_cast<int32_t>(std::lround(p.y)));
    }
    FaceOutline one{}, extended{};
    one.i32FacesNum = 1;
    one.ppOutlines = in.data();
    one.i32OutlineNumOneFace = kOutlinePoints;
    extended.ppOutlines = out.data();
    EXPECT_TRUE(zelto::extendOutline(one, extended));
    std::vector<cv::Point> points;
    for (int i = 0; i < zelto::kOutlinePointCount; ++i) points.emplace_back(out[2 * i], out[2 * i + 1]);
    return points;
}

// Twice the signed area of a triangle.
long turn(const std::vector<cv::Point> &p, const uint32_t t[3])
{
    const cv::Point a = p[t[1]] - p[t[0]], b = p[t[2]] - p[t[0]];
    return static_cast<long>(a.x) * b.y - static_cast<long>(a.y) * b.x;
}

Points part(const Outline103 &outline, int first, int last)
{
    return Points(outline.begin() + first, outline.begin() + last + 1);
}

Points templatePart(int first, int last)
{
    const auto &t = templatePoints();
    return Points(t.begin() + first, t.begin() + last + 1);
}

cv::Point2f centreOf(const Points &points)
{
    cv::Point2f sum(0, 0);
    for (const cv::Point2f &p : points) sum += p;
    return sum * (1.0f / static_cast<float>(points.size()));
}

// The library's eye and mouth centres: the integer means of four outline points each.
cv::Point libraryCentre(const Outline103 &o, int a, int b, int c, int d)
{
    const auto whole = [](float v) { return static_cast<int>(std::lround(v)); };
    return cv::Point((whole(o[a].x) + whole(o[b].x) + whole(o[c].x) + whole(o[d].x)) / 4,
                     (whole(o[a].y) + whole(o[b].y) + whole(o[c].y) + whole(o[d].y)) / 4);
}

// Least-squares similarity (turn, scale, shift) taking `from` onto `to`, applied to `from`.
Points fitSimilarity(const Points &from, const Points &to)
{
    const cv::Point2f cf = centreOf(from), ct = centreOf(to);
    double a = 0, b = 0, norm = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        const cv::Point2f f = from[i] - cf, t = to[i] - ct;
        a += f.x * t.x + f.y * t.y;
        b += f.x * t.y - f.y * t.x;
        norm += f.x * f.x + f.y * f.y;
    }
    a /= norm;
    b /= norm;
    Points fitted;
    for (const cv::Point2f &p : from) {
        const cv::Point2f f = p - cf;
        fitted.emplace_back(static_cast<float>(a * f.x - b * f.y) + ct.x, static_cast<float>(b * f.x + a * f.y) + ct.y);
    }
    return fitted;
}

class SampleFace : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FaceFinder finder;
        std::string error;
        ASSERT_TRUE(finder.load(kDefaultLandmarkModel, &error)) << error;
        picture_ = cv::imread(GLIMRA_DEMO_SAMPLE);
        ASSERT_FALSE(picture_.empty());
        faces_ = finder.find(picture_, 0, 3);
    }

    void SetUp() override
    {
        ASSERT_EQ(faces_.size(), 1u);
        landmarks_ = faces_[0];
        outline_ = outlineFromLandmarks(landmarks_);
    }

    static cv::Mat picture_;
    static std::vector<Landmarks68> faces_;
    Landmarks68 landmarks_{};
    Outline103 outline_{};
};

cv::Mat SampleFace::picture_;
std::vector<Landmarks68> SampleFace::faces_;

TEST_F(SampleFace, TheFaceIsWhereThePortraitHasIt)
{
    // The astronaut's face lies in the 180 x 180 square at (140, 40) (see tests/data).
    const FaceRect r = faceRectFromLandmarks(landmarks_, picture_.cols, picture_.rows);
    EXPECT_GE(r.left, 140);
    EXPECT_GE(r.top, 40);
    EXPECT_LE(r.right, 320);
    EXPECT_LE(r.bottom, 220);
    EXPECT_GT(r.right - r.left, 64);
    EXPECT_LT(std::fabs(rollDegrees(landmarks_)), 10.0f);
}

TEST_F(SampleFace, EveryPointLiesInsideTheFaceRectangle)
{
    const FaceRect r = faceRectFromLandmarks(landmarks_, picture_.cols, picture_.rows);
    for (int i = 0; i < kOutlinePoints; ++i) {
        const cv::Point p(static_cast<int>(std::lround(outline_[i].x)), static_cast<int>(std::lround(outline_[i].y)));
        EXPECT_TRUE(p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom)
            << "point " << i << " at " << p << " outside " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    }
}

TEST_F(SampleFace, JawRunsFromTheLeftEarRoundTheChinToTheRightEar)
{
    // dlib's points are whole pixels, and the jaw runs straight down below the ears.
    for (int i = 1; i <= 18; ++i) EXPECT_GE(outline_[i].x, outline_[i - 1].x) << "jaw point " << i;
    EXPECT_GT(outline_[18].x - outline_[0].x, 64);
    for (int i = 1; i <= 9; ++i) EXPECT_GT(outline_[i].y, outline_[i - 1].y) << "jaw point " << i;
    for (int i = 10; i <= 18; ++i) EXPECT_LT(outline_[i].y, outline_[i - 1].y) << "jaw point " << i;
    EXPECT_EQ(outline_[0], landmarks_[0]);
    EXPECT_EQ(outline_[9], landmarks_[8]);
    EXPECT_EQ(outline_[18], landmarks_[16]);
}

struct ClosedPart {
    const char *name;
    int first, last;
    int leftEnd, rightEnd;  // the points at the part's left and right ends
};

const ClosedPart kClosedParts[] = {
    {"left brow", 19, 28, 19, 24}, {"right brow", 29, 38, 29, 34}, {"left eye", 39, 50, 39, 45},
    {"right eye", 51, 62, 51, 57},  {"outer lips", 75, 86, 75, 81}, {"inner lips", 87, 94, 87, 91},
};

TEST_F(SampleFace, EyesBrowsAndLipsGoRoundAsInTheTemplate)
{
    for (const ClosedPart &p : kClosedParts) {
        SCOPED_TRACE(p.name);
        const Points mine = part(outline_, p.first, p.last), theirs = templatePart(p.first, p.last);
        // Same direction round the part: the signed areas agree in sign.
        EXPECT_GT(cv::contourArea(mine, true) * cv::contourArea(theirs, true), 0.0);
        // Upper edge from the left end to the right end, lower edge back.
        const int upperCount = p.rightEnd - p.leftEnd - 1, lowerCount = p.last - p.rightEnd;
        ASSERT_EQ(upperCount, lowerCount) << "the template's upper and lower edges pair up";
        for (int k = 1; k <= upperCount; ++k) {
            const cv::Point2f upper = outline_[p.leftEnd + k], lower = outline_[p.last + 1 - k];
            EXPECT_LT(upper.y, lower.y) << "pair " << p.leftEnd + k << " / " << p.last + 1 - k;
            EXPECT_GT(upper.x, outline_[p.leftEnd].x);
            EXPECT_LT(upper.x, outline_[p.rightEnd].x);
        }
    }
    const Points nose = part(outline_, 63, 74);
    EXPECT_GT(cv::contourArea(nose, true) * cv::contourArea(templatePart(63, 74), true), 0.0);
}

TEST_F(SampleFace, InnerPointsLieInsideTheirParts)
{
    const Points leftEye = part(outline_, 39, 50), rightEye = part(outline_, 51, 62);
    for (int i = 95; i <= 97; ++i) EXPECT_GT(cv::pointPolygonTest(leftEye, outline_[i], false), 0) << i;
    for (int i = 98; i <= 100; ++i) EXPECT_GT(cv::pointPolygonTest(rightEye, outline_[i], false), 0) << i;
    EXPECT_GT(cv::pointPolygonTest(part(outline_, 63, 74), outline_[102], false), 0);
    EXPECT_EQ(outline_[102], landmarks_[30]);
    const Points outerLips = part(outline_, 75, 86);
    for (int i = 87; i <= 94; ++i) EXPECT_GE(cv::pointPolygonTest(outerLips, outline_[i], true), -1.0) << i;
    // Between the brows: right of the left brow's inner end, left of the right brow's,
    // above both eyes.
    EXPECT_GT(outline_[101].x, outline_[24].x - 0.5f);
    EXPECT_LT(outline_[101].x, outline_[29].x + 0.5f);
    EXPECT_LT(outline_[101].y, std::min(outline_[41].y, outline_[53].y));
}

TEST_F(SampleFace, PointsFallWhereTheMaskTemplateHasThem)
{
    const Points mine(outline_.begin(), outline_.end());
    const Points theirs(templatePoints().begin(), templatePoints().end());
    const Points fitted = fitSimilarity(mine, theirs);
    const float eyeDistance = static_cast<float>(cv::norm(centreOf(templatePart(51, 62)) - centreOf(templatePart(39, 50))));
    double total = 0;
    for (int i = 0; i < kOutlinePoints; ++i) {
        const double off = cv::norm(fitted[i] - theirs[i]);
        total += off;
        const bool eye = (i >= 39 && i <= 62) || (i >= 95 && i <= 100);
        // Eyes must sit in the template's eye holes; the rest may follow this face's shape
        // (here a broad smile) within a quarter of the eye distance.
        EXPECT_LE(off, (eye ? 0.08 : 0.25) * eyeDistance) << "point " << i << " is " << off << " template pixels off";
    }
    EXPECT_LE(total / kOutlinePoints, 0.1 * eyeDistance);
}

TEST_F(SampleFace, NoTriangleOfTheMaskWarpFoldsOver)
{
    // Each template triangle keeps its turning sense on the face, so the warped mask lays
    // the template's eye, lip and brow holes over the face's without folding. The points are
    // whole pixels and some triangles are slivers (along the jaw, between the lip edges), so
    // a triangle counts as folded when it has turned over and its third point lies more than
    // 2 pixels beyond its longest side.
    const std::vector<cv::Point> face = warpPoints(outline_), model = warpPoints(templatePoints());
    int turnedSlivers = 0;
    for (int t = 0; t < zelto::kTriangleCount; ++t) {
        const uint32_t *v = zelto::kMaskTriangles[t];
        const long area = turn(face, v) * (turn(model, v) >= 0 ? 1 : -1);
        if (area > 0) continue;
        ++turnedSlivers;
        double longest = 0;
        for (int k = 0; k < 3; ++k) longest = std::max(longest, cv::norm(face[v[k]] - face[v[(k + 1) % 3]]));
        EXPECT_LE(-area / longest, 2.0) << "triangle " << t << " (" << v[0] << ", " << v[1] << ", " << v[2]
                                        << ") folds over: " << face[v[0]] << face[v[1]] << face[v[2]];
    }
    EXPECT_LE(turnedSlivers, 8) << "of 206 triangles";
}

TEST_F(SampleFace, EyeAndMouthCentresFallInsideTheRetouchedMiddleOfTheFaceRegion)
{
    const cv::Point eye = libraryCentre(outline_, 39, 45, 51, 57);
    const cv::Point mouth = libraryCentre(outline_, 78, 84, 89, 93);
    const cv::Point2f left = leftEyeCentre(landmarks_), right = rightEyeCentre(landmarks_);
    EXPECT_GT(eye.x, left.x);
    EXPECT_LT(eye.x, right.x);
    EXPECT_NEAR(eye.y, (left.y + right.y) / 2, 3.0);
    EXPECT_GT(cv::pointPolygonTest(part(outline_, 75, 86), cv::Point2f(mouth), false), 0);
    // Upright face: from the eyes straight down to the mouth, within 10 degrees.
    const cv::Point down = mouth - eye;
    EXPECT_LT(std::fabs(std::atan2(static_cast<double>(down.x), static_cast<double>(down.y))), 10.0 * CV_PI / 180.0);

    // The library grows the face rectangle by 0.45 of its smaller side in width and 0.75 in
    // height and scales that region to 256 x 256, where its weight map is 255 on columns 54
    // to 201 and rows 52 to 196: both centres must lie there.
    const FaceRect r = faceRectFromLandmarks(landmarks_, picture_.cols, picture_.rows);
    const int size = std::min(r.right + 1 - r.left, r.bottom + 1 - r.top);
    const int hh = static_cast<int>(size * 0.45) / 2, hv = static_cast<int>(size * 0.75) / 2;
    const cv::Rect2f region(cv::Point2f(r.left - hh, r.top - hv), cv::Point2f(r.right + 1 + hh, r.bottom + 1 + hv));
    for (const cv::Point &c : {eye, mouth}) {
        const float column = (c.x - region.x) * 256 / region.width, row = (c.y - region.y) * 256 / region.height;
        EXPECT_TRUE(column >= 54 && column <= 201 && row >= 52 && row <= 196) << "centre " << c << " at " << column << ", " << row;
    }
}

// A picture turn (counter-clockwise on the screen by `degrees`), scale and shift.
struct Move {
    float degrees, scale, dx, dy;
    cv::Point2f operator()(cv::Point2f p) const
    {
        const float a = degrees * static_cast<float>(CV_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
        const cv::Point2f q = p - cv::Point2f(256, 256);
        return cv::Point2f(c * q.x + s * q.y, -s * q.x + c * q.y) * scale + cv::Point2f(256 + dx, 256 + dy);
    }
};

TEST_F(SampleFace, OutlineAndRollMoveWithTheFace)
{
    const Move moves[] = {{0, 1, 0, 0}, {30, 1, 10, -5}, {-20, 1.5f, 40, 30}, {90, 0.8f, 0, 0}, {180, 1, -7, 3}, {-135, 2, 0, 0}};
    const float roll = rollDegrees(landmarks_);
    for (const Move &m : moves) {
        SCOPED_TRACE(testing::Message() << "turn " << m.degrees << ", scale " << m.scale);
        Landmarks68 moved;
        for (int i = 0; i < kDlibPoints; ++i) moved[i] = m(landmarks_[i]);
        const Outline103 mapped = outlineFromLandmarks(moved);
        for (int i = 0; i < kOutlinePoints; ++i) {
            EXPECT_LT(cv::norm(mapped[i] - m(outline_[i])), 0.01 * m.scale) << "point " << i;
        }
        const float turned = std::remainder(rollDegrees(moved) - roll - m.degrees, 360.0f);
        EXPECT_NEAR(turned, 0.0f, 0.01f);
    }
}

TEST(FaceRect, IsTheLandmarksBoundsInsideThePicture)
{
    Landmarks68 landmarks;
    for (int i = 0; i < kDlibPoints; ++i) landmarks[i] = cv::Point2f(100.4f + i, 50.6f + (i % 7) * 10);
    const FaceRect inside = faceRectFromLandmarks(landmarks, 640, 480);
    EXPECT_EQ(inside.left, 100);
    EXPECT_EQ(inside.top, 51);
    EXPECT_EQ(inside.right, 167);
    EXPECT_EQ(inside.bottom, 111);
    for (cv::Point2f &p : landmarks) p -= cv::Point2f(130, 70);  // partly above and left of the picture
    const FaceRect cut = faceRectFromLandmarks(landmarks, 30, 30);
    EXPECT_EQ(cut.left, 0);
    EXPECT_EQ(cut.top, 0);
    EXPECT_EQ(cut.right, 29);
    EXPECT_EQ(cut.bottom, 29);
}

TEST(Roll, IsTheEyeLineAngleCounterClockwiseOnTheScreen)
{
    // Eyes side by side (upright), then the eye line turned: the library turns a face of
    // roll 90 (turned counter-clockwise) a quarter turn clockwise to bring it upright.
    const struct {
        cv::Point2f left, right;
        float roll;
    } cases[] = {{{100, 100}, {150, 100}, 0}, {{100, 150}, {100, 100}, 90}, {{100, 100}, {100, 150}, -90},
                 {{150, 100}, {100, 100}, 180}, {{100, 100}, {150, 150}, -45}};
    for (const auto &c : cases) {
        Landmarks68 landmarks;
        landmarks.fill(cv::Point2f(0, 0));
        for (int i = 36; i <= 41; ++i) landmarks[i] = c.left;
        for (int i = 42; i <= 47; ++i) landmarks[i] = c.right;
        EXPECT_NEAR(std::remainder(rollDegrees(landmarks) - c.roll, 360.0f), 0.0f, 1e-3f) << c.roll;
    }
}

}  // namespace
}  // namespace glimra_demo::test
