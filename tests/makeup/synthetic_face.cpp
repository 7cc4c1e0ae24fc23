/*
 * Builds test faces from a landmark template, paints them into a semi-planar YUV frame and packs
 * their landmarks for the module under test. A face's constructor opens the mouth in template
 * units, then maps each landmark into the frame with toFrame. Most questions about a frame point
 * go back through toTemplate and are answered on the unrounded template, while insideFace uses a
 * hull kept in frame coordinates. paintFaces picks colours with the same partAt that measuring
 * code can call, so painted and expected regions agree. HostFaces owns the arrays that its outline
 * and info structures point into.
 */
#include "makeup/synthetic_face.h"

#include <algorithm>
#include <cmath>

#include "mask/mask_data.h"

namespace zelto::test {
namespace {

constexpr float kPi = 3.14159265f;
// Template: the mouth's centre, and the mouth opened by lowering the lower lip's contours.
constexpr FloatPoint kMouthCentre{100.0f, 160.0f};
// In template units, with y growing downward. The outer contour drops 2 more than the opening, so
// the lower lip also gets thicker.
constexpr float kUpperLipRaise = 3.0f, kLowerLipDrop = 10.0f, kOpeningDrop = 8.0f;
// Start and length of two closed contours in the landmark list: 75 to 86 around the lips, 87 to 94
// around the opening.
constexpr int32_t kOuter = 75, kOuterCount = 12, kInner = 87, kInnerCount = 8;

// Even-odd test: counts the edges crossed by a ray running towards larger x. The strict comparison
// on both ends counts a shared vertex once and skips horizontal edges, so the division never sees
// a zero height.
bool insidePolygon(const FloatPoint *p, int32_t n, float x, float y)
{
    bool inside = false;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        if ((p[i].y > y) != (p[j].y > y) && x < p[j].x + (y - p[j].y) * (p[i].x - p[j].x) / (p[i].y - p[j].y)) {
            inside = !inside;
        }
    }
    return inside;
}

// Unsigned distance to the closed contour, the same inside and outside, so callers pair it with an
// inside test. Clamping t keeps the nearest point on the edge: for an edge (0,0) to (10,0) and the
// point (13,4), t falls from 1.3 to 1 and the distance is 5.
float distanceToContour(const FloatPoint *p, int32_t n, float x, float y)
{
    float best = 1e30f;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const float dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
        const float length2 = dx * dx + dy * dy;
        // Two equal neighbouring points make an edge of length zero; t = 0 then measures to that
        // point instead of dividing by zero.
        const float t = length2 > 0 ? std::clamp(((x - p[j].x) * dx + (y - p[j].y) * dy) / length2, 0.0f, 1.0f) : 0;
        best = std::min(best, std::hypot(x - (p[j].x + t * dx), y - (p[j].y + t * dy)));
    }
    return best;
}

// Monotone chain: sorts by x then y, builds one side going forward and the other coming back.
// Turns of zero or less are popped, which drops duplicates and points along a straight side. The
// list must not be empty.
std::vector<FloatPoint> convexHull(std::vector<FloatPoint> p)
{
    std::sort(p.begin(), p.end(), [](FloatPoint a, FloatPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](FloatPoint o, FloatPoint a, FloatPoint b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<FloatPoint> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    // The bound t keeps the return pass from popping points of the finished first chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
        hull[k++] = p[i - 1];
    }
    // The return pass ends on the starting point again, so the last entry is cut.
    hull.resize(k - 1);
    return hull;
}

// Whole-number noise from -6 to 6, hashed from position and seed alone, so two frames painted with
// one seed are identical. The arithmetic is unsigned because it relies on wrapping.
float noise(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<float>(h % 13u) - 6.0f;
}

uint8_t byteOf(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

SyntheticFace::SyntheticFace(FacePose pose) : mPose(pose)
{
    for (int32_t i = 0; i < kFacePoints; ++i) {
        mTemplate[i] = {static_cast<float>(kTemplateLandmarks[i][0]), static_cast<float>(kTemplateLandmarks[i][1])};
    }
    // The corners 75 and 81 are in neither range and stay put, so the mouth opens between fixed
    // corners.
    for (int32_t i = 76; i <= 80; ++i) mTemplate[i].y -= kUpperLipRaise;
    for (int32_t i = 82; i <= 86; ++i) mTemplate[i].y += kLowerLipDrop;
    for (int32_t i = 92; i <= 94; ++i) mTemplate[i].y += kOpeningDrop;
    float top = 1e9f, bottom = -1e9f;
    for (int32_t i = kOuter; i < kOuter + kOuterCount; ++i) {
        top = std::min(top, mTemplate[i].y);
        bottom = std::max(bottom, mTemplate[i].y);
    }
    // Taken after the contours moved, so it spans the open mouth, in template units.
    mLipHeight = bottom - top;
    std::vector<FloatPoint> all;
    for (int32_t i = 0; i < kFacePoints; ++i) {
        const FloatPoint f = toFrame(mTemplate[i]);
        all.push_back(f);
        // The host gets whole pixels, while the template and hull stay unrounded; the two can
        // differ by half a pixel on each axis.
        mPoints[2 * i] = static_cast<int32_t>(std::lround(f.x));
        mPoints[2 * i + 1] = static_cast<int32_t>(std::lround(f.y));
    }
    mHull = convexHull(all);
}

// Scales about the mouth centre, then turns; with y downward, positive degrees turn clockwise on
// screen. At (320, 320), scale 4 and 90 degrees, template (110, 160) lands on (320, 360).
FloatPoint SyntheticFace::toFrame(FloatPoint t) const
{
    const float a = mPose.degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    const float dx = (t.x - kMouthCentre.x) * mPose.scale, dy = (t.y - kMouthCentre.y) * mPose.scale;
    return {mPose.cx + c * dx - s * dy, mPose.cy + s * dx + c * dy};
}

// Exact inverse of toFrame: the opposite turn, then division by the scale, which must not be zero.
// The two must change together.
FloatPoint SyntheticFace::toTemplate(float x, float y) const
{
    const float a = mPose.degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    const float dx = x - mPose.cx, dy = y - mPose.cy;
    return {kMouthCentre.x + (c * dx + s * dy) / mPose.scale, kMouthCentre.y + (-s * dx + c * dy) / mPose.scale};
}

bool SyntheticFace::insideOuterLip(float x, float y) const
{
    const FloatPoint t = toTemplate(x, y);
    return insidePolygon(&mTemplate[kOuter], kOuterCount, t.x, t.y);
}

bool SyntheticFace::insideMouth(float x, float y) const
{
    const FloatPoint t = toTemplate(x, y);
    return insidePolygon(&mTemplate[kInner], kInnerCount, t.x, t.y);
}

float SyntheticFace::distanceToOuterLip(float x, float y) const
{
    const FloatPoint t = toTemplate(x, y);
    // Turning and uniform scaling keep proportions, so multiplying by the scale gives frame
    // pixels.
    return distanceToContour(&mTemplate[kOuter], kOuterCount, t.x, t.y) * mPose.scale;
}

float SyntheticFace::distanceToMouth(float x, float y) const
{
    const FloatPoint t = toTemplate(x, y);
    return distanceToContour(&mTemplate[kInner], kInnerCount, t.x, t.y) * mPose.scale;
}

bool SyntheticFace::insideFace(float x, float y) const
{
    return insidePolygon(mHull.data(), static_cast<int32_t>(mHull.size()), x, y);
}

bool SyntheticFace::insideEye(float x, float y) const
{
    const FloatPoint t = toTemplate(x, y);
    return insidePolygon(&mTemplate[39], 12, t.x, t.y) || insidePolygon(&mTemplate[51], 12, t.x, t.y);
}

FacePart SyntheticFace::partAt(float x, float y) const
{
    const FloatPoint t = toTemplate(x, y);
    // The opening lies within the outer contour, so it must be tested first or it would count as
    // lips.
    if (insidePolygon(&mTemplate[kInner], kInnerCount, t.x, t.y)) {
        // Opening from about 155 to 165 in the template: gums above, tongue below the teeth.
        const float rel = (t.y - 155.0f) / 10.0f;
        // Teeth run from template y 157 to 162.5; the bands turn with the face.
        return rel < 0.2f || rel > 0.75f ? FacePart::kGums : FacePart::kTeeth;
    }
    return insidePolygon(&mTemplate[kOuter], kOuterCount, t.x, t.y) ? FacePart::kLips : FacePart::kSkin;
}

void paintFaces(Image &frame, const std::vector<SyntheticFace> &faces, uint32_t seed)
{
    // Where faces overlap, the last one in the list wins. The owner is set exactly when the part
    // is not skin, which the lip branch below relies on.
    auto partOf = [&](float x, float y, const SyntheticFace **owner) {
        FacePart part = FacePart::kSkin;
        for (const SyntheticFace &face : faces) {
            const FacePart p = face.partAt(x, y);
            if (p != FacePart::kSkin) {
                part = p;
                *owner = &face;
            }
        }
        return part;
    };
    auto colourOf = [](FacePart part) {
        switch (part) {
        case FacePart::kLips: return kLipColour;
        case FacePart::kTeeth: return kTeethColour;
        case FacePart::kGums: return kGumColour;
        default: return kSkinColour;
        }
    };
    const bool vFirst = frame.format == kZEImageFormat_NV21;
    for (int32_t y = 0; y < frame.height; ++y) {
        uint8_t *luma = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.stride[0];
        for (int32_t x = 0; x < frame.width; ++x) {
            const SyntheticFace *owner = nullptr;
            const FacePart part = partOf(x + 0.5f, y + 0.5f, &owner);
            float v = static_cast<float>(colourOf(part).y) + noise(x, y, seed);
            if (part == FacePart::kLips) {
                // Fine vertical lines across the lips, in the face's own direction.
                const float a = owner->pose().degrees * kPi / 180.0f;
                // Position along the face's own x axis in template units, so the line period of
                // 1.6 grows with the face: 6.4 pixels at scale 4.
                const float along = ((x + 0.5f) * std::cos(a) + (y + 0.5f) * std::sin(a)) / owner->pose().scale;
                v += 10.0f * std::sin(2.0f * kPi * along / 1.6f);
            }
            luma[x] = byteOf(v);
        }
    }
    for (int32_t y = 0; y + 1 < frame.height; y += 2) {
        uint8_t *chroma = frame.data[1] + static_cast<ptrdiff_t>(y / 2) * frame.stride[1];
        for (int32_t x = 0; x + 1 < frame.width; x += 2) {
            const SyntheticFace *owner = nullptr;
            // One sample at the centre of the 2x2 block decides its chroma, so at a border some of
            // its pixels may carry another part's luma.
            const PartColour c = colourOf(partOf(x + 1.0f, y + 1.0f, &owner));
            chroma[x] = static_cast<uint8_t>(vFirst ? c.v : c.u);
            chroma[x + 1] = static_cast<uint8_t>(vFirst ? c.u : c.v);
        }
    }
}

// The structure borrows this object's vectors: it must outlive the result, and adding faces
// afterwards can leave the pointers stale.
FaceOutline HostFaces::outline()
{
    FaceOutline o{};
    o.i32FacesNum = static_cast<int32_t>(rects.size());
    o.ppOutlines = points.data();
    o.i32OutlineNumOneFace = kFacePoints;
    o.pConfidences = confidences.data();
    o.iConfidenceNumOneFace = 1;
    o.pPoses = poses.data();
    o.iPoseNumOneFace = 3;
    return o;
}

FaceInfo HostFaces::info()
{
    FaceInfo i{};
    i.pFaceRects = rects.data();
    i.faceNum = static_cast<int32_t>(rects.size());
    i.pRolls = rolls.data();
    return i;
}

HostFaces hostFaces(const std::vector<SyntheticFace> &faces)
{
    HostFaces h;
    for (const SyntheticFace &face : faces) {
        int32_t minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
        for (int32_t i = 0; i < kFacePoints; ++i) {
            minX = std::min(minX, face.points()[2 * i]);
            maxX = std::max(maxX, face.points()[2 * i]);
            minY = std::min(minY, face.points()[2 * i + 1]);
            maxY = std::max(maxY, face.points()[2 * i + 1]);
        }
        h.rects.push_back({minX, minY, maxX, maxY});
        // The cast drops any fraction towards zero; the pose entry below keeps the full angle.
        h.rolls.push_back(static_cast<int32_t>(face.pose().degrees));
        h.points.insert(h.points.end(), face.points().begin(), face.points().end());
        h.confidences.push_back(1.0f);
        h.poses.insert(h.poses.end(), {face.pose().degrees, 0.0f, 0.0f});
    }
    return h;
}

void chromaAt(const Image &frame, int32_t x, int32_t y, int32_t *u, int32_t *v)
{
    // Pixel (5, 3) reads row 1, bytes 4 and 5.
    const uint8_t *pair = frame.data[1] + static_cast<ptrdiff_t>(y / 2) * frame.stride[1] + (x & ~1);
    const bool vFirst = frame.format == kZEImageFormat_NV21;
    *u = vFirst ? pair[1] : pair[0];
    *v = vFirst ? pair[0] : pair[1];
}

namespace {

float hsvHue(float r, float g, float b)
{
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    // Grey has no hue; returning 0 also avoids dividing by zero.
    if (hi - lo <= 0.0f) return 0.0f;
    float h;
    if (hi == r) h = 60.0f * (g - b) / (hi - lo);
    else if (hi == g) h = 60.0f * (2.0f + (b - r) / (hi - lo));
    else h = 60.0f * (4.0f + (r - g) / (hi - lo));
    // Reds leaning to blue come out negative: 0x9C2A6E gives about -35.8, returned as 324.2.
    return h < 0 ? h + 360.0f : h;
}

}  // namespace

// Full-range BT.601 conversion, left unclamped. Hue uses only differences between channels, so y
// cancels out and clipping cannot bend the result.
float hueOf(float y, float u, float v)
{
    return hsvHue(y + 1.402f * (v - 128.0f), y - 0.34414f * (u - 128.0f) - 0.71414f * (v - 128.0f),
                  y + 1.772f * (u - 128.0f));
}

float hueOfRgb(int32_t rgb)
{
    return hsvHue(static_cast<float>((rgb >> 16) & 255), static_cast<float>((rgb >> 8) & 255),
                  static_cast<float>(rgb & 255));
}

}  // namespace zelto::test
