#include "shape/shape_field.h"

#include <algorithm>
#include <cmath>

namespace zelto {
namespace {

// Landmark layout: 0 to 18 the jaw from one ear round the chin (9) to the other, 39 to 50 and
// 51 to 62 the two eye contours (corners 39, 45 and 51, 57), 66 and 71 the nose's wings, 75 to
// 94 the lips.
constexpr int kChin = 9;
constexpr int kJawAtMouth[2] = {5, 13};
constexpr int kJawLow[2] = {7, 11};
constexpr int kEyeFirst[2] = {39, 51};
constexpr int kEyePoints = 12;
constexpr int kNoseWings[2] = {66, 71};
constexpr int kLipsFirst = 75;
constexpr int kLipsLast = 94;
constexpr int kNoseLast = 74;
constexpr int kNoseTip = 102;

// Strengths at level 100, as fractions of the lengths named beside them.
constexpr float kEyeStrength = 0.2f;        // magnifier a: 1.25 in the middle
constexpr float kEyeRadius = 2.0f;          // of the eye's width
constexpr float kSlimAtMouth = 0.085f;       // of the jaw point's distance from the face's axis
constexpr float kSlimLow = 0.07f;
constexpr float kSlimRadius = 0.45f;        // of the jaw's width at the mouth line
constexpr float kSlimLowRadius = 0.35f;
constexpr float kKeepClear = 0.95f;         // of the distance to the nearest eye or nose point
constexpr float kNoseStrength = 0.16f;      // of the wing's distance from the axis
constexpr float kNoseRadius = 0.85f;        // of the wing's distance from the axis
constexpr float kChinStrength = 0.1f;       // of the chin's distance from the mouth
constexpr float kChinRadius = 0.75f;
constexpr float kMaxShift = 0.35f;          // of the radius: keeps each translation fold-free

struct Point {
    float x = 0, y = 0;
};

Point at(const int32_t *p, int i) { return {static_cast<float>(p[2 * i]), static_cast<float>(p[2 * i + 1])}; }

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point mean(const int32_t *p, int first, int last)
{
    Point m;
    for (int i = first; i <= last; ++i) {
        m.x += static_cast<float>(p[2 * i]);
        m.y += static_cast<float>(p[2 * i + 1]);
    }
    const float n = static_cast<float>(last - first + 1);
    return {m.x / n, m.y / n};
}

// Distance from c to the nearest eye or nose landmark: the slimming discs stop short of them.
float clearance(const int32_t *p, Point c)
{
    float nearest = INFINITY;
    for (int i = kEyeFirst[0]; i <= kNoseLast; ++i) {
        nearest = std::min(nearest, distance(c, at(p, i)));
    }
    for (int i = 95; i <= 100; ++i) {
        nearest = std::min(nearest, distance(c, at(p, i)));
    }
    return std::min(nearest, distance(c, at(p, kNoseTip)));
}

class WarpList {
public:
    explicit WarpList(FaceWarps *out) : out_(out) { out_->count = 0; }

    void translate(Point c, float r, float tx, float ty)
    {
        const float len = std::hypot(tx, ty);
        if (r < 1.0f || len == 0.0f) {
            return;
        }
        const float keep = std::min(1.0f, kMaxShift * r / len);
        add({c.x, c.y, r, tx * keep, ty * keep, 0.0f, false});
    }

    void magnify(Point c, float r, float a)
    {
        if (r >= 1.0f && a > 0.0f) {
            add({c.x, c.y, r, 0.0f, 0.0f, a, true});
        }
    }

private:
    void add(const LocalWarp &w)
    {
        if (out_->count == 0) {
            out_->minX = out_->maxX = w.cx;
            out_->minY = out_->maxY = w.cy;
        }
        out_->minX = std::min(out_->minX, w.cx - w.r);
        out_->maxX = std::max(out_->maxX, w.cx + w.r);
        out_->minY = std::min(out_->minY, w.cy - w.r);
        out_->maxY = std::max(out_->maxY, w.cy + w.r);
        out_->warps[static_cast<size_t>(out_->count++)] = w;
    }

    FaceWarps *out_;
};

// The face's frame: the axis from the eyes' middle to the mouth, and its perpendicular.
struct FaceFrame {
    Point mouth;
    float ux = 0, uy = 0;  // along the face, toward the chin
    float vx = 0, vy = 0;  // across
    // Signed distance of p from the axis.
    float across(Point p) const { return (p.x - mouth.x) * vx + (p.y - mouth.y) * vy; }
};

void addSlim(const int32_t *p, const FaceFrame &f, float level, float jawWidth, WarpList &list)
{
    for (int side = 0; side < 2; ++side) {
        const Point mid = at(p, kJawAtMouth[side]);
        const Point low = at(p, kJawLow[side]);
        const float sMid = -kSlimAtMouth * level * f.across(mid);
        const float sLow = -kSlimLow * level * f.across(low);
        list.translate(mid, std::min(kSlimRadius * jawWidth, kKeepClear * clearance(p, mid)), sMid * f.vx, sMid * f.vy);
        list.translate(low, std::min(kSlimLowRadius * jawWidth, kKeepClear * clearance(p, low)), sLow * f.vx,
                       sLow * f.vy);
    }
}

void addNose(const int32_t *p, const FaceFrame &f, float level, WarpList &list)
{
    for (int wing : kNoseWings) {
        const Point c = at(p, wing);
        const float off = f.across(c);
        const float s = -kNoseStrength * level * off;
        list.translate(c, kNoseRadius * std::fabs(off), s * f.vx, s * f.vy);
    }
}

void addChin(const int32_t *p, const FaceFrame &f, float level, WarpList &list)
{
    const Point chin = at(p, kChin);
    const float length = distance(chin, f.mouth);
    const float s = kChinStrength * level * length;
    list.translate(chin, kChinRadius * length, s * f.ux, s * f.uy);
}

void addEyes(const int32_t *p, float level, WarpList &list)
{
    for (int first : kEyeFirst) {
        const float width = distance(at(p, first), at(p, first + kEyePoints / 2));
        list.magnify(mean(p, first, first + kEyePoints - 1), kEyeRadius * width, kEyeStrength * level);
    }
}

bool inReach(const int32_t *p, int32_t width, int32_t height)
{
    for (int i = 0; i < kShapeLandmarks; ++i) {
        if (p[2 * i] < -width || p[2 * i] > 2 * width || p[2 * i + 1] < -height || p[2 * i + 1] > 2 * height) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool buildFaceWarps(const int32_t *p, const ShapeLevels &levels, int32_t frameWidth, int32_t frameHeight,
                    FaceWarps *out)
{
    out->count = 0;
    if (!inReach(p, frameWidth, frameHeight)) {
        return false;
    }
    const Point eyes = mean(p, kEyeFirst[0], kEyeFirst[1] + kEyePoints - 1);
    FaceFrame f;
    f.mouth = mean(p, kLipsFirst, kLipsLast);
    const float axis = distance(eyes, f.mouth);
    const float jawWidth = distance(at(p, kJawAtMouth[0]), at(p, kJawAtMouth[1]));
    const float eyeWidth = std::min(distance(at(p, kEyeFirst[0]), at(p, kEyeFirst[0] + 6)),
                                    distance(at(p, kEyeFirst[1]), at(p, kEyeFirst[1] + 6)));
    if (axis < 4.0f || jawWidth < 8.0f || eyeWidth < 2.0f) {
        return false;
    }
    f.ux = (f.mouth.x - eyes.x) / axis;
    f.uy = (f.mouth.y - eyes.y) / axis;
    f.vx = -f.uy;
    f.vy = f.ux;
    WarpList list(out);
    addSlim(p, f, static_cast<float>(levels.faceSlim) / 100.0f, jawWidth, list);
    addChin(p, f, static_cast<float>(levels.chin) / 100.0f, list);
    addNose(p, f, static_cast<float>(levels.noseSlim) / 100.0f, list);
    addEyes(p, static_cast<float>(levels.eyeEnlarge) / 100.0f, list);
    return true;
}

void backwardMap(const FaceWarps &warps, float x, float y, float *sx, float *sy)
{
    for (int32_t k = 0; k < warps.count; ++k) {
        const LocalWarp &w = warps.warps[static_cast<size_t>(k)];
        const float dx = x - w.cx;
        const float dy = y - w.cy;
        const float rho2 = (dx * dx + dy * dy) / (w.r * w.r);
        if (rho2 >= 1.0f) {
            continue;
        }
        const float fall = (1.0f - rho2) * (1.0f - rho2);
        if (w.magnifier) {
            const float k1 = 1.0f - w.a * fall;
            x = w.cx + dx * k1;
            y = w.cy + dy * k1;
        } else {
            x -= w.tx * fall;
            y -= w.ty * fall;
        }
    }
    *sx = x;
    *sy = y;
}

}  // namespace zelto
