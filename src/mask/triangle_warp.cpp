// Scan conversion of the face triangles: each triangle's rows are found from its vertices
// rounded to pixels, and every row span is handed to the span sampler.
#include <algorithm>
#include <cmath>

#include "mask/mask_grid.h"
#include "mask/triangle_warp.h"

namespace zelto {
namespace {

struct Vertex {
    PointF f;   // clamped into out
    int32_t x;  // rounded
    int32_t y;
};

struct Triangle {
    const TriangleWeights &w;
    const PointF *tri;
    const Image *templ;
    Image *out;
};

PointF clampInto(PointF p, const Image *out)
{
    return {std::min(std::max(p.x, 0.0f), static_cast<float>(out->width - 1)),
            std::min(std::max(p.y, 0.0f), static_cast<float>(out->height - 1))};
}

Vertex vertexOf(PointF p)
{
    return {p, static_cast<int32_t>(p.x + 0.5f), static_cast<int32_t>(p.y + 0.5f)};
}

// Returns false for a degenerate triangle.
bool weightsOf(const PointF d[3], TriangleWeights &w)
{
    const float den = d[0].y * d[1].x - d[2].y * d[1].x + d[2].y * d[0].x - d[1].y * d[0].x + d[1].y * d[2].x -
                      d[0].y * d[2].x;
    if (std::fabs(den) < 1e-6f) {
        return false;
    }
    w.a1 = (d[0].y - d[2].y) / den;
    w.b1 = (d[2].x - d[0].x) / den;
    w.c1 = (d[0].x * d[2].y - d[2].x * d[0].y) / den;
    w.a2 = (d[1].y - d[0].y) / den;
    w.b2 = (d[0].x - d[1].x) / den;
    w.c2 = (d[1].x * d[0].y - d[0].x * d[1].y) / den;
    return true;
}

// A span, kept inside out's columns (the flat-top widening can reach one column past them).
void span(const Triangle &t, int32_t row, int32_t x0, int32_t x1)
{
    fillSpan(row, std::max(x0, 0), std::min(x1, t.out->width - 1), t.w, t.tri, t.templ, t.out);
}

int32_t roundCol(float v) { return static_cast<int32_t>(v + 0.5f); }

float slope(const Vertex &from, const Vertex &to) { return (to.f.x - from.f.x) / (to.f.y - from.f.y); }

// Rows from T's row down to the row above M's, top-down.
void upperRows(const Triangle &t, const Vertex &T, const Vertex &M, const Vertex &B)
{
    const float sM = slope(T, M);
    const float sB = slope(T, B);
    for (int32_t row = T.y; row < M.y && row < t.out->height; ++row) {
        const float d = (static_cast<float>(row) + 0.5f) - T.f.y;
        span(t, row, roundCol(T.f.x + std::min(sM, sB) * d), roundCol(T.f.x + std::max(sM, sB) * d));
    }
}

// Rows from the row above B's up to M's row, bottom-up.
void lowerRows(const Triangle &t, const Vertex &M, const Vertex &B, const Vertex &T)
{
    const float sM = slope(B, M);
    const float sT = slope(B, T);
    for (int32_t row = B.y - 1; row >= M.y && row >= 0; --row) {
        const float d = (static_cast<float>(row) + 0.5f) - B.f.y;
        span(t, row, roundCol(B.f.x + std::max(sM, sT) * d), roundCol(B.f.x + std::min(sM, sT) * d));
    }
}

void drawTriangle(const Triangle &t, Vertex v[3])
{
    std::sort(v, v + 3, [](const Vertex &a, const Vertex &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const Vertex &T = v[0];
    const Vertex &M = v[1];
    const Vertex &B = v[2];
    if (T.y != M.y) {
        upperRows(t, T, M, B);
        if (M.y != B.y) {
            lowerRows(t, M, B, T);
        }
        return;
    }
    // Flat top: the top row first, widened by a column towards B's side.
    span(t, T.y, T.x - (T.f.x > B.f.x ? 1 : 0), M.x + (M.f.x < B.f.x ? 1 : 0));
    if (B.y == T.y) {
        span(t, T.y, M.x, B.x);
        return;
    }
    lowerRows(t, M, B, T);
}

}  // namespace

void warpTriangle(const PointF face[3], const PointF tmpl[3], const Image *templ, Image *out)
{
    if (templ->format != kZEImageFormat_GRAY || out->width < 1 || out->height < 1) {
        return;  // only grey templates are drawn
    }
    const PointF d[3] = {clampInto(face[0], out), clampInto(face[1], out), clampInto(face[2], out)};
    TriangleWeights w;
    if (!weightsOf(d, w)) {
        return;
    }
    Vertex v[3] = {vertexOf(d[0]), vertexOf(d[1]), vertexOf(d[2])};
    drawTriangle({w, tmpl, templ, out}, v);
}

void warpTriangles(const int32_t *templatePoints, const int32_t *facePoints, const uint32_t (*triangles)[3],
                   int32_t triangleCount, const Image *templ, Image *out)
{
    for (int32_t n = 0; n < triangleCount; ++n) {
        PointF s[3];
        PointF d[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t i = triangles[n][k];
            s[k] = {static_cast<float>(templatePoints[2 * i]), static_cast<float>(templatePoints[2 * i + 1])};
            d[k] = {static_cast<float>(facePoints[2 * i]) / kPointOne,
                    static_cast<float>(facePoints[2 * i + 1]) / kPointOne};
        }
        warpTriangle(d, s, templ, out);
    }
}

}  // namespace zelto
