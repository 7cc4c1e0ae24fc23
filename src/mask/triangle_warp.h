// Piecewise-affine warp of a grey mask template onto a face, one triangle at a time: every
// output pixel inside a face triangle takes the template value at the matching place in the
// template triangle (barycentric weights, bilinear sampling).
#pragma once

#include <cstdint>

#include "zelto_glimra.h"

namespace zelto {

struct PointF {
    float x;
    float y;
};

// Barycentric weights of the face triangle as affine functions of the pixel position:
// w1 = a1 x + b1 y + c1 (vertex 1), w2 = a2 x + b2 y + c2 (vertex 2), w0 = 1 - w1 - w2.
struct TriangleWeights {
    float a1, b1, c1;
    float a2, b2, c2;
};

// Draws every triangle (three point indices each) of the list into out, which holds the face
// box (grey, row stride = width). templatePoints are in template pixels, facePoints in out's
// pixels in fixed point (kPointFractionBits). Degenerate triangles draw nothing; spans are kept
// inside out.
void warpTriangles(const int32_t *templatePoints, const int32_t *facePoints, const uint32_t (*triangles)[3],
                   int32_t triangleCount, const Image *templ, Image *out);

// One triangle: face vertices in out's pixels (clamped into out), template vertices in
// template pixels.
void warpTriangle(const PointF face[3], const PointF tmpl[3], const Image *templ, Image *out);

// Samples the columns x0..x1 of one row of a triangle, each pixel at its own position (pixel
// (x, y) is the point (x, y), in the face box as in the template). Spans of 1 to 3 pixels skip
// positions outside the template; 4 to 11 pixels clamp the template position and skip end
// pixels outside the triangle; 12 or more pixels sample the first pixel clamped, then groups
// of 8 and the pixels after them in 12-bit fixed point with 7-bit bilinear weights, and the
// last pixel if it lies inside the triangle. The long spans and the 8-pixel groups read a
// 2 x 2 neighbourhood, so the template is at least 2 pixels wide and high (the mask template
// is 200 x 280); on a narrower one they read before its first pixel.
void fillSpan(int32_t row, int32_t x0, int32_t x1, const TriangleWeights &w, const PointF tri[3],
              const Image *templ, Image *out);

// Scalar twin of fillSpan, straight from the sampling rules; fillSpan gives the same bytes.
void fillSpanRef(int32_t row, int32_t x0, int32_t x1, const TriangleWeights &w, const PointF tri[3],
                 const Image *templ, Image *out);

// The 8-pixel groups of the long spans: `groups` groups of 8 pixels from dst on, the template
// position of the first pixel (px, py) and its per-column change (dx, dy) in 12-bit fixed
// point. Vector version and its scalar reference.
void sampleGroups8(uint8_t *dst, int32_t groups, int32_t px, int32_t py, int32_t dx, int32_t dy,
                   const Image *templ);
void sampleGroups8Ref(uint8_t *dst, int32_t groups, int32_t px, int32_t py, int32_t dx, int32_t dy,
                      const Image *templ);

}  // namespace zelto
