// The three span samplers of the triangle warp, and the scalar 8-pixel groups of long spans.
#include <algorithm>
#include <cmath>

#include "mask/triangle_warp.h"

namespace zelto {
namespace {

constexpr float kInsideLow = -0.0001f;
constexpr float kInsideHigh = 1.0001f;
// Fixed-point positions and steps are limited before the conversion so that a near-degenerate
// triangle cannot overflow the 32-bit positions along a span: the start stays within 2^22,
// the steps over the whole span within 2^30 (both far outside any template).
constexpr float kFixedPosLimit = 4096.0f * 1024.0f;
constexpr float kFixedStepLimit = 4096.0f * 128.0f;
constexpr int32_t kFixedSpanRange = 1 << 30;

struct Sample {
    float sx;
    float sy;
};

float weight1(const TriangleWeights &w, float x, float y) { return w.a1 * x + w.b1 * y + w.c1; }
float weight2(const TriangleWeights &w, float x, float y) { return w.a2 * x + w.b2 * y + w.c2; }

bool insideTriangle(const TriangleWeights &w, float x, float y)
{
    const float w1 = weight1(w, x, y);
    const float w2 = weight2(w, x, y);
    return w1 >= kInsideLow && w1 <= kInsideHigh && w2 >= kInsideLow && w2 <= kInsideHigh;
}

Sample templatePos(const TriangleWeights &w, const PointF tri[3], float x, float y)
{
    const float w1 = weight1(w, x, y);
    const float w2 = weight2(w, x, y);
    const float w0 = 1.0f - w1 - w2;
    return {w0 * tri[0].x + w1 * tri[1].x + w2 * tri[2].x, w0 * tri[0].y + w1 * tri[1].y + w2 * tri[2].y};
}

bool outsideTemplate(const Sample &s, const Image *t)
{
    return !(s.sx >= 0.0f && s.sx <= static_cast<float>(t->width - 1) && s.sy >= 0.0f &&
             s.sy <= static_cast<float>(t->height - 1));
}

Sample clampToTemplate(const Sample &s, const Image *t)
{
    return {std::min(std::max(s.sx, 0.0f), static_cast<float>(t->width - 1)),
            std::min(std::max(s.sy, 0.0f), static_cast<float>(t->height - 1))};
}

uint8_t pixelAt(const Image *t, int32_t x, int32_t y) { return t->data[0][y * t->stride[0] + x]; }

float bilinear(float p00, float p01, float p10, float p11, float fx, float fy)
{
    return (1.0f - fy) * ((1.0f - fx) * p00 + fx * p01) + fy * ((1.0f - fx) * p10 + fx * p11);
}

// The basic rule on a position inside the template: the pixel itself on the last column or
// row, else the bilinear value, truncated.
uint8_t sampleBasic(const Image *t, const Sample &s)
{
    const int32_t ix = static_cast<int32_t>(s.sx);
    const int32_t iy = static_cast<int32_t>(s.sy);
    if (ix >= t->width - 1 || iy >= t->height - 1) {
        return pixelAt(t, ix, iy);
    }
    const float v = bilinear(pixelAt(t, ix, iy), pixelAt(t, ix + 1, iy), pixelAt(t, ix, iy + 1),
                             pixelAt(t, ix + 1, iy + 1), s.sx - static_cast<float>(ix),
                             s.sy - static_cast<float>(iy));
    return static_cast<uint8_t>(v);
}

// Bilinear on a clamped position, neighbours beyond the last column or row read as the edge.
uint8_t sampleClamped(const Image *t, const Sample &raw)
{
    const Sample s = clampToTemplate(raw, t);
    const int32_t ix = static_cast<int32_t>(s.sx);
    const int32_t iy = static_cast<int32_t>(s.sy);
    const int32_t ix1 = std::min(ix + 1, t->width - 1);
    const int32_t iy1 = std::min(iy + 1, t->height - 1);
    const float v = bilinear(pixelAt(t, ix, iy), pixelAt(t, ix1, iy), pixelAt(t, ix, iy1), pixelAt(t, ix1, iy1),
                             s.sx - static_cast<float>(ix), s.sy - static_cast<float>(iy));
    return static_cast<uint8_t>(v);
}

void shortSpan(int32_t row, int32_t x0, int32_t x1, const TriangleWeights &w, const PointF tri[3],
               const Image *t, uint8_t *dst)
{
    const float y = static_cast<float>(row);
    for (int32_t x = x0; x <= x1; ++x) {
        const Sample s = templatePos(w, tri, static_cast<float>(x), y);
        if (!outsideTemplate(s, t)) {
            dst[x] = sampleBasic(t, s);
        }
    }
}

// Sampled at the pixel position like the other spans: at a pixel's corner (x + 0.5, y + 0.5)
// these rows would show the template half a pixel up and to the left of the rest.
void mediumSpan(int32_t row, int32_t x0, int32_t x1, const TriangleWeights &w, const PointF tri[3],
                const Image *t, uint8_t *dst)
{
    const float y = static_cast<float>(row);
    const float xFirst = static_cast<float>(x0);
    const float xLast = static_cast<float>(x1);
    const Sample first = templatePos(w, tri, xFirst, y);
    const Sample next = templatePos(w, tri, xFirst + 1.0f, y);
    const float stepX = next.sx - first.sx;
    const float stepY = next.sy - first.sy;
    if (insideTriangle(w, xFirst, y)) {
        dst[x0] = sampleClamped(t, first);
    }
    Sample s = next;
    for (int32_t x = x0 + 1; x < x1; ++x) {
        dst[x] = sampleClamped(t, s);
        s.sx += stepX;
        s.sy += stepY;
    }
    if (insideTriangle(w, xLast, y)) {
        dst[x1] = sampleClamped(t, templatePos(w, tri, xLast, y));
    }
}

// count pixels from dst on, template position (px, py) stepping by (dx, dy), all in 12-bit
// fixed point: integer parts limited to the template's last pair of columns and rows, 7-bit
// weights, the row blend first, then the blend between the rows.
void sampleFixed(uint8_t *dst, int32_t count, int32_t px, int32_t py, int32_t dx, int32_t dy, const Image *t)
{
    const int32_t stride = t->stride[0];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = px + i * dx;
        const int32_t y = py + i * dy;
        const int32_t ix = std::min(std::max(x >> 12, 0), t->width - 2);
        const int32_t iy = std::min(std::max(y >> 12, 0), t->height - 2);
        const int32_t fx = (x & 4095) >> 5;
        const int32_t fy = (y & 4095) >> 5;
        const uint8_t *p = t->data[0] + iy * stride + ix;
        const int32_t top = (p[0] * (128 - fx) + p[1] * fx) >> 7;
        const int32_t bottom = (p[stride] * (128 - fx) + p[stride + 1] * fx) >> 7;
        dst[i] = static_cast<uint8_t>(std::min((top * (128 - fy) + bottom * fy) >> 7, 255));
    }
}

int32_t toFixed(float v, float limit)
{
    const float scaled = std::min(std::max(v * 4096.0f, -limit), limit);
    return static_cast<int32_t>(std::floor(scaled + 0.5f));
}

template <void (*kGroups)(uint8_t *, int32_t, int32_t, int32_t, int32_t, int32_t, const Image *)>
void longSpan(int32_t row, int32_t x0, int32_t x1, const TriangleWeights &w, const PointF tri[3],
              const Image *t, uint8_t *dst)
{
    const float y = static_cast<float>(row);
    const float xf = static_cast<float>(x0);
    dst[x0] = sampleBasic(t, clampToTemplate(templatePos(w, tri, xf, y), t));

    const Sample next = templatePos(w, tri, xf + 1.0f, y);
    const Sample after = templatePos(w, tri, xf + 2.0f, y);
    const int32_t groups = (x1 - 8 - (x0 + 1)) / 8 + 1;  // groups start at x0 + 1 while <= x1 - 8
    const int32_t px = toFixed(next.sx, kFixedPosLimit);
    const int32_t py = toFixed(next.sy, kFixedPosLimit);
    const float stepLimit = std::min(kFixedStepLimit, static_cast<float>(kFixedSpanRange / (x1 - x0)));
    const int32_t dx = toFixed(after.sx - next.sx, stepLimit);
    const int32_t dy = toFixed(after.sy - next.sy, stepLimit);
    kGroups(dst + x0 + 1, groups, px, py, dx, dy, t);
    // The pixels between the last group and x1 take the same fixed-point rule one by one;
    // left out, they would stay at the box's fill inside the face.
    const int32_t done = 8 * groups;
    sampleFixed(dst + x0 + 1 + done, x1 - (x0 + 1 + done), px + done * dx, py + done * dy, dx, dy, t);

    if (insideTriangle(w, static_cast<float>(x1), y)) {
        dst[x1] = sampleBasic(t, clampToTemplate(templatePos(w, tri, static_cast<float>(x1), y), t));
    }
}

template <void (*kGroups)(uint8_t *, int32_t, int32_t, int32_t, int32_t, int32_t, const Image *)>
void fillSpanWith(int32_t row, int32_t x0, int32_t x1, const TriangleWeights &w, const PointF tri[3],
                  const Image *templ, Image *out)
{
    if (x1 < x0) {
        return;
    }
    uint8_t *dst = out->data[0] + row * out->stride[0];
    const int32_t n = x1 - x0;
    if (n <= 2) {
        shortSpan(row, x0, x1, w, tri, templ, dst);
    } else if (n <= 10) {
        mediumSpan(row, x0, x1, w, tri, templ, dst);
    } else {
        longSpan<kGroups>(row, x0, x1, w, tri, templ, dst);
    }
}

}  // namespace

void sampleGroups8Ref(uint8_t *dst, int32_t groups, int32_t px, int32_t py, int32_t dx, int32_t dy,
                      const Image *t)
{
    sampleFixed(dst, 8 * groups, px, py, dx, dy, t);
}

void fillSpanRef(int32_t row, int32_t x0, int32_t x1, const TriangleWeights &w, const PointF tri[3],
                 const Image *templ, Image *out)
{
    fillSpanWith<sampleGroups8Ref>(row, x0, x1, w, tri, templ, out);
}

void fillSpan(int32_t row, int32_t x0, int32_t x1, const TriangleWeights &w, const PointF tri[3],
              const Image *templ, Image *out)
{
    fillSpanWith<sampleGroups8>(row, x0, x1, w, tri, templ, out);
}

}  // namespace zelto
