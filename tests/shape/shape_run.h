// Runs the face-shape module on a frame, and the measurements the geometry tests make on the
// pictures of synthetic_face.h.
#pragma once

#include <cmath>
#include <vector>

#include "shape/face_shape.h"
#include "synthetic_face.h"

namespace zelto::test {

inline FaceOutline outlineOf(const std::vector<std::vector<Pt>> &faces, std::vector<int32_t> &points)
{
    points.clear();
    for (const auto &f : faces) {
        const std::vector<int32_t> p = toInts(f);
        points.insert(points.end(), p.begin(), p.end());
    }
    FaceOutline o{};
    o.i32FacesNum = static_cast<int32_t>(faces.size());
    o.ppOutlines = points.data();
    o.i32OutlineNumOneFace = kLandmarkCount;
    o.iConfidenceNumOneFace = 1;
    o.iPoseNumOneFace = 3;
    return o;
}

inline void setLevels(FaceShape &shape, const ShapeLevels &l)
{
    const int32_t values[4][2] = {{kZEzglm_faceSlim_level, l.faceSlim},
                                  {kZEzglm_eyeEnlarge_level, l.eyeEnlarge},
                                  {kZEzglm_noseSlim_level, l.noseSlim},
                                  {kZEzglm_chin_level, l.chin}};
    for (const auto &kv : values) {
        ParamData d{};
        d.value = kv[1];
        shape.setParam(kv[0], &d);
    }
}

// The frame after the module warped the faces at these levels (on the calling thread alone
// unless a pool is given).
inline Frame warped(const Frame &in, const std::vector<std::vector<Pt>> &faces, const ShapeLevels &levels,
                    WorkerPool *pool = nullptr)
{
    Frame out(in);
    FaceShape shape;
    shape.init(in.width, in.height, pool);
    setLevels(shape, levels);
    std::vector<int32_t> points;
    const FaceOutline outline = outlineOf(faces, points);
    shape.process(&out.image, &outline);
    shape.uninit();
    return out;
}

inline Pt centreOf(const std::vector<Pt> &p, int first, int last)
{
    Pt c{0, 0};
    for (int i = first; i <= last; ++i) {
        c.x += p[static_cast<size_t>(i)].x;
        c.y += p[static_cast<size_t>(i)].y;
    }
    const float n = static_cast<float>(last - first + 1);
    return {c.x / n, c.y / n};
}

inline float dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Blob {
    double area = 0;
    Pt centre{0, 0};
};

// The eye's dark pixels within `radius` of `around`: their count and centroid.
inline Blob darkBlob(const Frame &f, Pt around, float radius)
{
    Blob b;
    double sx = 0, sy = 0;
    for (int32_t y = 0; y < f.height; ++y) {
        for (int32_t x = 0; x < f.width; ++x) {
            if (dist({static_cast<float>(x), static_cast<float>(y)}, around) <= radius && f.luma(x, y) < 70) {
                b.area += 1;
                sx += x;
                sy += y;
            }
        }
    }
    if (b.area > 0) {
        b.centre = {static_cast<float>(sx / b.area), static_cast<float>(sy / b.area)};
    }
    return b;
}

// Length of the face (luma below 160) on the line through `at` along (dx, dy), sampled every
// quarter pixel at the nearest pixel.
inline double faceWidthAlong(const Frame &f, Pt at, float dx, float dy, float reach)
{
    int inside = 0;
    for (float t = -reach; t <= reach; t += 0.25f) {
        const int32_t x = static_cast<int32_t>(std::lround(at.x + t * dx));
        const int32_t y = static_cast<int32_t>(std::lround(at.y + t * dy));
        if (x >= 0 && y >= 0 && x < f.width && y < f.height && f.luma(x, y) < 160) {
            ++inside;
        }
    }
    return inside * 0.25;
}

}  // namespace zelto::test
