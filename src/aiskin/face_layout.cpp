#include "aiskin/face_layout.h"

#include <algorithm>
#include <cmath>

namespace zelto {
namespace {

// Landmark ranges of the 103-point outline.
constexpr int32_t kJawLeft = 0, kJawRight = 18;
constexpr int32_t kLeftEyeOuter = 39, kLeftEyeInner = 45, kRightEyeInner = 51, kRightEyeOuter = 57;
constexpr int32_t kNoseTip = 102;
struct Range {
    int32_t first, last;
};
constexpr Range kLeftLowerLid{46, 50}, kRightLowerLid{58, 62};
// Left eye, right eye, left brow, right brow, lips, nostrils (the wings and their feet).
constexpr Range kFeatureRanges[FaceLayout::kFeatures] = {{39, 50}, {51, 62}, {19, 28}, {29, 38}, {75, 94}, {66, 71}};
// How much each feature's ellipse grows beyond its points: a fraction of its own half extents
// plus a fraction of the face width (eyes: room for the lashes).
constexpr float kFeatureGrowth[FaceLayout::kFeatures] = {0.3f, 0.3f, 0.2f, 0.2f, 0.1f, 0.3f};
constexpr float kFeaturePad[FaceLayout::kFeatures] = {0.035f, 0.035f, 0.02f, 0.02f, 0.02f, 0.02f};

float dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }

Point2 minus(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }

FeatureEllipse ellipseOf(const Point2 *p, Range range, const FaceLayout &shape, float growth, float padShare)
{
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int32_t i = range.first; i <= range.last; ++i) {
        const float v[2] = {dot(p[i], shape.across), dot(p[i], shape.down)};
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    }
    const float mid[2] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2};
    FeatureEllipse e;
    e.centre = {mid[0] * shape.across.x + mid[1] * shape.down.x, mid[0] * shape.across.y + mid[1] * shape.down.y};
    const float pad = padShare * shape.width;
    e.across = (hi[0] - lo[0]) / 2 * (1 + growth) + pad;
    e.down = (hi[1] - lo[1]) / 2 * (1 + growth) + pad;
    return e;
}

EyeShape eyeOf(const Point2 *p, int32_t cornerA, int32_t cornerB, Range lid, const FaceLayout &shape)
{
    EyeShape eye;
    eye.centre = {(p[cornerA].x + p[cornerB].x) / 2, (p[cornerA].y + p[cornerB].y) / 2};
    const Point2 span = minus(p[cornerB], p[cornerA]);
    eye.width = std::sqrt(dot(span, span));
    eye.lidDown = 0;
    for (int32_t i = lid.first; i <= lid.last; ++i) {
        eye.lidDown = std::max(eye.lidDown, dot(minus(p[i], eye.centre), shape.down));
    }
    eye.noseDown = dot(minus(p[kNoseTip], eye.centre), shape.down);
    return eye;
}

}  // namespace

bool faceLayoutOf(const FacePoints &points, int32_t left, int32_t top, FaceLayout *shape)
{
    Point2 p[kFacePointCount];
    for (int32_t i = 0; i < kFacePointCount; ++i) {
        // In float: the host's points may be any int32, whose differences overflow.
        p[i] = {static_cast<float>(points.x[i]) - static_cast<float>(left),
                static_cast<float>(points.y[i]) - static_cast<float>(top)};
    }
    const Point2 jaw = minus(p[kJawRight], p[kJawLeft]);
    const Point2 eyes = minus(p[kRightEyeOuter], p[kLeftEyeOuter]);
    const float eyeSpan = std::sqrt(dot(eyes, eyes));
    shape->width = std::sqrt(dot(jaw, jaw));
    if (!(eyeSpan > 1.0f) || !(shape->width > 1.0f)) {
        return false;
    }
    shape->across = {eyes.x / eyeSpan, eyes.y / eyeSpan};
    shape->down = {-shape->across.y, shape->across.x};
    // Down points from the eyes toward the nose tip, whatever the picture's orientation.
    const Point2 toNose = minus(p[kNoseTip], Point2{(p[kLeftEyeOuter].x + p[kRightEyeOuter].x) / 2,
                                                    (p[kLeftEyeOuter].y + p[kRightEyeOuter].y) / 2});
    if (dot(toNose, shape->down) < 0) {
        shape->down = {-shape->down.x, -shape->down.y};
    }
    for (int f = 0; f < FaceLayout::kFeatures; ++f) {
        shape->features[f] = ellipseOf(p, kFeatureRanges[f], *shape, kFeatureGrowth[f], kFeaturePad[f]);
    }
    shape->eyes[0] = eyeOf(p, kLeftEyeOuter, kLeftEyeInner, kLeftLowerLid, *shape);
    shape->eyes[1] = eyeOf(p, kRightEyeInner, kRightEyeOuter, kRightLowerLid, *shape);
    return shape->eyes[0].noseDown > shape->eyes[0].lidDown && shape->eyes[1].noseDown > shape->eyes[1].lidDown;
}

}  // namespace zelto
