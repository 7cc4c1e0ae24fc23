#include "makeup/face_plan.h"

#include <algorithm>
#include <cmath>

namespace zelto {
namespace {

// Outline points: lips 75..86 (outer contour) and 87..94 (inner); eyes' outer corners 39 and
// 57; nose wings 66 and 71; jaw 0..18, with 1, 2 and 16, 17 at the height of the cheekbones.
constexpr int32_t kOuterLip = 75, kOuterLipCount = 12;
constexpr int32_t kInnerLip = 87, kInnerLipCount = 8;
constexpr int32_t kLeftLipCorner = 75, kRightLipCorner = 81;
constexpr int32_t kJawLeft = 0, kJawRight = 18;
// Per cheek: eye's outer corner, nose wing, jaw below the cheekbone, jaw at the ear.
constexpr int32_t kCheekPoints[2][4] = {{39, 66, 2, 1}, {57, 71, 16, 17}};
// Semi-axes of the blush as parts of the face width (jaw end to jaw end).
constexpr float kBlushLong = 0.15f, kBlushShort = 0.10f;
// At most this part of the way from the centre to the jaw at the ear.
constexpr float kBlushReach = 0.7f;

struct Point {
    float x, y;
};

Point point(const int32_t *points, int32_t i)
{
    return {static_cast<float>(points[2 * i]), static_cast<float>(points[2 * i + 1])};
}

Polygon polygonOf(const int32_t *points, int32_t first, int32_t count)
{
    Polygon polygon;
    polygon.count = count;
    for (int32_t i = 0; i < count; ++i) {
        const Point p = point(points, first + i);
        polygon.x[i] = p.x;
        polygon.y[i] = p.y;
    }
    return polygon;
}

// The even box around [x0, x1] x [y0, y1] grown by `margin`, inside the frame.
Box boxAround(float x0, float y0, float x1, float y1, float margin, int32_t width, int32_t height)
{
    auto low = [](float v, int32_t limit) {
        return static_cast<int32_t>(std::clamp(std::floor(v), 0.0f, static_cast<float>(limit))) & ~1;
    };
    auto high = [](float v, int32_t limit) {
        const int32_t c = static_cast<int32_t>(std::clamp(std::ceil(v) + 1.0f, 0.0f, static_cast<float>(limit)));
        return std::min(limit, (c + 1) & ~1);
    };
    return {low(x0 - margin, width), low(y0 - margin, height), high(x1 + margin, width), high(y1 + margin, height)};
}

Box polygonBox(const Polygon &p, float margin, int32_t width, int32_t height)
{
    const auto [minX, maxX] = std::minmax_element(p.x, p.x + p.count);
    const auto [minY, maxY] = std::minmax_element(p.y, p.y + p.count);
    return boxAround(*minX, *minY, *maxX, *maxY, margin, width, height);
}

// Lip height: the outer contour's extent across the line through the lip corners.
float lipHeight(const int32_t *points)
{
    const Point l = point(points, kLeftLipCorner), r = point(points, kRightLipCorner);
    const float dx = r.x - l.x, dy = r.y - l.y;
    const float length = std::hypot(dx, dy);
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    float lowest = 0.0f, highest = 0.0f;
    for (int32_t i = kOuterLip; i < kOuterLip + kOuterLipCount; ++i) {
        const Point p = point(points, i);
        const float across = ((p.x - l.x) * dy - (p.y - l.y) * dx) / length;
        lowest = std::min(lowest, across);
        highest = std::max(highest, across);
    }
    return highest - lowest;
}

// The blush sits between the eye's outer corner, the nose wing and the jaw below the
// cheekbone, its long axis pointing from the nose wing toward the ear.
Ellipse cheekEllipse(const int32_t *points, const int32_t ids[4], float faceWidth)
{
    const Point eye = point(points, ids[0]), wing = point(points, ids[1]);
    const Point jaw = point(points, ids[2]), ear = point(points, ids[3]);
    Ellipse e;
    e.cx = (eye.x + wing.x + jaw.x) / 3.0f;
    e.cy = (eye.y + wing.y + jaw.y) / 3.0f;
    const float dx = ear.x - wing.x, dy = ear.y - wing.y;
    const float length = std::hypot(dx, dy);
    if (length > 0.0f) {
        e.ux = dx / length;
        e.uy = dy / length;
    }
    // On a face turned aside the far cheek is narrower: the long axis stays within the jaw.
    const float toJaw = std::hypot(ear.x - e.cx, ear.y - e.cy);
    e.a = std::max(1.0f, std::min(kBlushLong * faceWidth, kBlushReach * toJaw));
    e.b = std::max(1.0f, std::min(kBlushShort * faceWidth, e.a));
    return e;
}

Box ellipseBox(const Ellipse &e, int32_t width, int32_t height)
{
    const float hw = std::sqrt(e.a * e.a * e.ux * e.ux + e.b * e.b * e.uy * e.uy);
    const float hh = std::sqrt(e.a * e.a * e.uy * e.uy + e.b * e.b * e.ux * e.ux);
    return boxAround(e.cx - hw, e.cy - hh, e.cx + hw, e.cy + hh, 1.0f, width, height);
}

bool finitePoints(const int32_t *points)
{
    // Points far outside any frame would overflow the float arithmetic's precision; a face
    // with them is left alone.
    constexpr int32_t kLimit = 1 << 20;
    for (int32_t i = 0; i < 2 * kOutlinePoints; ++i) {
        if (points[i] < -kLimit || points[i] > kLimit) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool planFace(const int32_t *points, int32_t width, int32_t height, FacePlan *plan)
{
    if (!finitePoints(points)) {
        return false;
    }
    const float lips = lipHeight(points);
    if (!(lips >= 1.0f)) {
        return false;
    }
    plan->outerLip = polygonOf(points, kOuterLip, kOuterLipCount);
    plan->innerLip = polygonOf(points, kInnerLip, kInnerLipCount);
    plan->radius = std::clamp(static_cast<int32_t>(std::lround(lips / 20.0f)), 1, kMaxFeatherRadius);
    // The blurred fill reaches r + 1 pixels out; one more column and row for the chroma pairs.
    plan->lips = polygonBox(plan->outerLip, static_cast<float>(plan->radius + 2), width, height);
    plan->mouth = polygonBox(plan->innerLip, 1.0f, width, height);
    const Point left = point(points, kJawLeft), right = point(points, kJawRight);
    const float faceWidth = std::hypot(right.x - left.x, right.y - left.y);
    for (int32_t side = 0; side < 2; ++side) {
        plan->cheeks[side] = cheekEllipse(points, kCheekPoints[side], faceWidth);
        plan->cheekBoxes[side] = ellipseBox(plan->cheeks[side], width, height);
    }
    return true;
}

void ellipseRowSpan(const Ellipse &e, int32_t row, int32_t *first, int32_t *end)
{
    // q(dx) = alpha dx^2 + beta dx + gamma along the row, dx from the centre; q < 1 between
    // the two roots.
    const float dy = static_cast<float>(row) + 0.5f - e.cy;
    const float ia2 = 1.0f / (e.a * e.a), ib2 = 1.0f / (e.b * e.b);
    const float alpha = e.ux * e.ux * ia2 + e.uy * e.uy * ib2;
    const float beta = 2.0f * dy * e.ux * e.uy * (ia2 - ib2);
    const float gamma = dy * dy * (e.uy * e.uy * ia2 + e.ux * e.ux * ib2);
    const float disc = beta * beta - 4.0f * alpha * (gamma - 1.0f);
    *first = *end = 0;
    if (disc > 0.0f) {
        const float root = std::sqrt(disc);
        *first = static_cast<int32_t>(std::floor(e.cx + (-beta - root) / (2.0f * alpha) - 0.5f)) - 1;
        *end = static_cast<int32_t>(std::ceil(e.cx + (-beta + root) / (2.0f * alpha) - 0.5f)) + 2;
    }
}

void ellipseMaskRow(const Ellipse &e, int32_t row, int32_t x0, int32_t n, uint8_t *out)
{
    // u and v, the pixel centre on the two axes in semi-axis units, grow linearly along the row.
    const float dy = static_cast<float>(row) + 0.5f - e.cy;
    const float dx0 = static_cast<float>(x0) + 0.5f - e.cx;
    const float ia = 1.0f / e.a, ib = 1.0f / e.b;
    const float u0 = (dx0 * e.ux + dy * e.uy) * ia, du = e.ux * ia;
    const float v0 = (dy * e.ux - dx0 * e.uy) * ib, dv = -e.uy * ib;
    for (int32_t i = 0; i < n; ++i) {
        const float fi = static_cast<float>(i);
        const float u = u0 + fi * du, v = v0 + fi * dv;
        const float t = std::max(0.0f, 1.0f - (u * u + v * v));
        out[i] = static_cast<uint8_t>(static_cast<int32_t>(255.0f * t * t + 0.5f));
    }
}

}  // namespace zelto
