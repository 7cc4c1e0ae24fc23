// fuzz_kernels over the soften kernels (guided soften's footprint mean and detail weight, edge lookup, soften strength,
// network-output blend), the colour tables' mix and the triangle warp's spans.
#include <algorithm>
#include <cmath>

#include "aiskin/guided_kernels.h"
#include "aiskin/soften_kernels.h"
#include "color/table_mix.h"
#include "kernel_case.h"
#include "mask/triangle_warp.h"

namespace zelto::fuzz {

void fuzzAreaMean(KernelCase &c)
{
    // Small sides of at least 1; the source from smaller than the small picture (footprints of
    // one pixel, shared) to about ten times larger, with its row padding.
    const int32_t w = std::max(1, c.side(96)), h = std::max(1, limitRows(c.side(96), w, 48 * 48));
    const int32_t srcW = c.range(1, 10 * w), srcH = limitRows(c.range(1, 10 * h), srcW);
    const int32_t srcStride = srcW + c.pad();
    c.describe("w=%d h=%d srcW=%d srcH=%d srcStride=%d", w, h, srcW, srcH, srcStride);
    Exact<> src(pixels(srcStride, std::max(1, srcH)));
    Exact<uint16_t> columnSums(static_cast<size_t>(srcW));
    c.fill(src);
    c.fill(columnSums);
    OutputPair<> out(c, pixels(w, h));
    if (srcH < 1) return;
    areaMean(src.data(), srcStride, srcW, srcH, out.vector.data(), w, h, columnSums.data());
    areaMeanRef(src.data(), srcStride, srcW, srcH, out.scalar.data(), w, h);
    out.check(c, "out");
}

void fuzzGuidedDetailWeight(KernelCase &c)
{
    const int32_t n = c.side(kMaxCount);
    c.describe("count=%d", n);
    Exact<> skin(n), alpha(n);
    c.fill(skin);
    c.fill(alpha);
    OutputPair<> detailWeight(c, n);
    guidedDetailWeight(skin.data(), alpha.data(), detailWeight.vector.data(), n);
    guidedDetailWeightRef(skin.data(), alpha.data(), detailWeight.scalar.data(), n);
    detailWeight.check(c, "detailWeight");
}

void fuzzEdgeLookup(KernelCase &c)
{
    const int32_t n = c.side(kMaxCount);
    c.describe("count=%d", n);
    Exact<> a(n), b(n), table(256);
    c.fill(a);
    c.fillNear(b.data(), a.data(), n);
    c.fill(table);
    OutputPair<> out(c, n);
    edgeLookup(a.data(), b.data(), table.data(), out.vector.data(), n);
    edgeLookupRef(a.data(), b.data(), table.data(), out.scalar.data(), n);
    out.check(c, "out");
}

void fuzzSoftenStrength(KernelCase &c)
{
    const int32_t n = c.side(kMaxCount), scale = c.range(0, 128);
    const uint8_t floor = static_cast<uint8_t>(c.range(0, 255));
    c.describe("count=%d scale=%d floor=%d", n, scale, floor);
    Exact<> contrast(n), edge(n);
    c.fill(contrast);
    c.fill(edge);
    OutputPair<> out(c, n);
    softenStrength(contrast.data(), edge.data(), scale, floor, out.vector.data(), n);
    softenStrengthRef(contrast.data(), edge.data(), scale, floor, out.scalar.data(), n);
    out.check(c, "out");
}

void fuzzBlendNetOutput(KernelCase &c)
{
    const int32_t n = c.side(kMaxCount);
    c.describe("pixels=%d", n);
    Exact<> alpha(n), soften(n), face(n), netOut(3 * static_cast<size_t>(n));
    c.fill(alpha);
    c.fill(soften);
    c.fill(face);
    OutputPair<> bgr(c, 3 * static_cast<size_t>(n));
    c.fillNear(netOut.data(), bgr.before.data(), netOut.count());
    blendNetOutput(alpha.data(), soften.data(), face.data(), netOut.data(), bgr.vector.data(), n);
    blendNetOutputRef(alpha.data(), soften.data(), face.data(), netOut.data(), bgr.scalar.data(), n);
    bgr.check(c, "bgr");
}

void fuzzMixTables(KernelCase &c)
{
    // Counts up to the colour tables' 19652 bytes.
    const uint8_t mode = c.in().u8();
    const int32_t bytes = mode < 0xF0 ? c.side(kMaxCount) : mode % 2 == 0 ? 4913 * 4 : 4913;
    const int32_t weight = c.range(0, 256);
    c.describe("bytes=%d weight=%d", bytes, weight);
    Exact<> a(bytes), b(bytes);
    c.fill(a);
    c.fill(b);
    OutputPair<> out(c, bytes);
    mixTables(a.data(), b.data(), weight, out.vector.data(), bytes);
    mixTablesRef(a.data(), b.data(), weight, out.scalar.data(), bytes);
    out.check(c, "out");
}

namespace {

// A triangle's weights as the warp computes them from its face vertices; false when the
// triangle is degenerate, which the warp does not draw.
bool triangleWeights(const PointF d[3], TriangleWeights &w)
{
    const float den = d[0].y * d[1].x - d[2].y * d[1].x + d[2].y * d[0].x - d[1].y * d[0].x + d[1].y * d[2].x -
                      d[0].y * d[2].x;
    if (std::fabs(den) < 1e-6f) return false;
    w = {(d[0].y - d[2].y) / den, (d[2].x - d[0].x) / den, (d[0].x * d[2].y - d[2].x * d[0].y) / den,
         (d[1].y - d[0].y) / den, (d[0].x - d[1].x) / den, (d[1].x * d[0].y - d[0].x * d[1].y) / den};
    return true;
}

// A coordinate in sixteenths from lo to hi.
float coordinate(KernelCase &c, int32_t lo, int32_t hi) { return static_cast<float>(c.range(16 * lo, 16 * hi)) / 16.0f; }

}  // namespace

void fuzzFillSpan(KernelCase &c)
{
    const int32_t tw = std::max(c.side(kMaxSide), 1), th = std::max(limitRows(c.side(kMaxSide), tw), 1);
    const int32_t ow = std::max(c.side(kMaxSide), 1), oh = std::max(limitRows(c.side(kMaxSide), ow), 1);
    const int32_t templStride = tw + c.pad(), outStride = ow + c.pad();
    // Face vertices inside the box (the warp clamps them there), template vertices around the
    // template.
    PointF face[3], tmpl[3];
    for (PointF &p : face) p = {coordinate(c, 0, ow - 1), coordinate(c, 0, oh - 1)};
    for (PointF &p : tmpl) p = {coordinate(c, -tw / 2, tw + tw / 2), coordinate(c, -th / 2, th + th / 2)};
    const int32_t row = c.range(0, oh - 1), x0 = c.range(0, ow - 1);
    int32_t x1 = c.range(0, ow - 1);
    // Spans of 12 pixels or more sample 2 x 2 neighbourhoods, which a template of one
    // column or row does not have: there both twins would read before the template (the
    // warp's only template is far larger).
    if (tw < 2 || th < 2) x1 = std::min(x1, x0 + 10);
    c.describe("template %dx%d (stride %d) box %dx%d (stride %d) row %d columns %d..%d face (%g,%g) (%g,%g) (%g,%g) "
               "template (%g,%g) (%g,%g) (%g,%g)",
               tw, th, templStride, ow, oh, outStride, row, x0, x1, face[0].x, face[0].y, face[1].x, face[1].y,
               face[2].x, face[2].y, tmpl[0].x, tmpl[0].y, tmpl[1].x, tmpl[1].y, tmpl[2].x, tmpl[2].y);
    TriangleWeights weights;
    if (!triangleWeights(face, weights)) return;
    Exact<> templPlane(planeBytes(th, tw, templStride));
    c.fill(templPlane);
    OutputPair<> out(c, planeBytes(oh, ow, outStride));
    const Image templ = greyImage(tw, th, templPlane.data(), templStride);
    Image outVector = greyImage(ow, oh, out.vector.data(), outStride);
    Image outScalar = greyImage(ow, oh, out.scalar.data(), outStride);
    fillSpan(row, x0, x1, weights, tmpl, &templ, &outVector);
    fillSpanRef(row, x0, x1, weights, tmpl, &templ, &outScalar);
    out.check(c, "box");
}

void fuzzSampleGroups8(KernelCase &c)
{
    // The groups blend 2 x 2 neighbourhoods (their positions are limited to the last pair of
    // columns and rows), so templates have at least two of each, as the warp's template has.
    const int32_t tw = std::max(c.side(kMaxSide), 2), th = std::max(limitRows(c.side(kMaxSide), tw), 2);
    const int32_t stride = tw + c.pad();
    const int32_t groups = c.range(0, 40);
    // Positions in 12-bit fixed point: around the template mostly, else anywhere within the
    // 2^22 that the spans keep them to; steps within the spans' limit too (2^30 over a span).
    const uint8_t mode = c.in().u8();
    const bool near = mode < 0xC0;
    const int32_t px = near ? c.range(-2 * 4096, (tw + 2) * 4096) : c.range(-(1 << 22), 1 << 22);
    const int32_t py = near ? c.range(-2 * 4096, (th + 2) * 4096) : c.range(-(1 << 22), 1 << 22);
    const int32_t limit = std::min(1 << 19, (1 << 30) / std::max(8 * groups, 1));
    const int32_t dx = near ? c.range(-8192, 8192) : c.range(-limit, limit);
    const int32_t dy = near ? c.range(-8192, 8192) : c.range(-limit, limit);
    c.describe("template %dx%d (stride %d) groups %d from (%d, %d) step (%d, %d)", tw, th, stride, groups, px, py, dx, dy);
    Exact<> templPlane(planeBytes(th, tw, stride));
    c.fill(templPlane);
    OutputPair<> dst(c, 8 * static_cast<size_t>(groups));
    const Image templ = greyImage(tw, th, templPlane.data(), stride);
    sampleGroups8(dst.vector.data(), groups, px, py, dx, dy, &templ);
    sampleGroups8Ref(dst.scalar.data(), groups, px, py, dx, dy, &templ);
    dst.check(c, "dst");
}

}  // namespace zelto::fuzz
