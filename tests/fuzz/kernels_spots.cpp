// fuzz_kernels over the kernels of the local face corrections (src/aiskin/spot_kernels.h): the
// 2 x 2 halvings of the face grid, the spot weight row, the fill toward a target, the
// under-eye offset row, the cell and window sums, the three-row maxima and means and the
// chroma rows; and the face-shape warp's node rows (src/shape/shape_kernels.h).
#include <algorithm>

#include "aiskin/spot_kernels.h"
#include "kernel_case.h"
#include "shape/shape_kernels.h"

namespace zelto::fuzz {
namespace {

// Both twins' outputs of a wider element, compared byte for byte.
template <typename T>
void checkBytes(const KernelCase &c, const OutputPair<T> &out, const char *what)
{
    c.same(what, out.vector.bytes(), out.scalar.bytes(), out.vector.byteCount());
}

using Halve = void (*)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t, int32_t);

void fuzzHalving(KernelCase &c, Halve vector, Halve scalar)
{
    // A w x h destination of a 2w x 2h source, each with its own stride.
    const int32_t w = c.side(kMaxSide / 2), h = limitRows(c.side(kMaxSide / 2), 4 * std::max(w, 1));
    const int32_t srcStride = 2 * w + c.pad(), dstStride = w + c.pad();
    c.describe("%dx%d (source stride %d, destination stride %d)", w, h, srcStride, dstStride);
    Exact<> src(planeBytes(2 * h, 2 * w, srcStride));
    c.fill(src);
    OutputPair<> dst(c, planeBytes(h, w, dstStride));
    vector(src.data(), srcStride, dst.vector.data(), dstStride, w, h);
    scalar(src.data(), srcStride, dst.scalar.data(), dstStride, w, h);
    dst.check(c, "dst");
    // The bytes between the rows stay as they were.
    for (int32_t y = 0; y + 1 < h && w > 0; ++y) {
        const size_t at = static_cast<size_t>(y) * dstStride + w;
        c.expect(sameBytes(dst.vector.data() + at, dst.before.data() + at, dstStride - w), "row padding is left");
    }
}

}  // namespace

void fuzzHalvePlane(KernelCase &c) { fuzzHalving(c, halvePlane, halvePlaneRef); }
void fuzzMinHalvePlane(KernelCase &c) { fuzzHalving(c, minHalvePlane, minHalvePlaneRef); }

void fuzzSpotWeightRow(KernelCase &c)
{
    const int32_t count = c.side(kMaxCount);
    // Mostly the few levels that spots lie below their background, else any.
    const uint8_t mode = c.in().u8();
    const uint8_t threshold = mode < 0xC0 ? mode % 8 : mode;
    c.describe("%d pixels threshold %d", count, threshold);
    const size_t n = static_cast<size_t>(count);
    Exact<> luma(n), background(n), skin(n);
    c.fill(luma);
    // Backgrounds mostly near the luma: the weight's ramp lies a few levels below it.
    c.fillNear(background.data(), luma.data(), n);
    c.fill(skin);
    OutputPair<> weight(c, n);
    spotWeightRow(luma.data(), background.data(), skin.data(), threshold, weight.vector.data(), count);
    spotWeightRowRef(luma.data(), background.data(), skin.data(), threshold, weight.scalar.data(), count);
    weight.check(c, "weight");
}

void fuzzFillTowardRow(KernelCase &c)
{
    const int32_t count = c.side(kMaxCount);
    c.describe("%d bytes", count);
    const size_t n = static_cast<size_t>(count);
    Exact<> target(n), amount(n);
    c.fill(target);
    c.fill(amount);
    OutputPair<> row(c, n);
    fillTowardRow(target.data(), amount.data(), row.vector.data(), count);
    fillTowardRowRef(target.data(), amount.data(), row.scalar.data(), count);
    row.check(c, "row");
    // Each byte ends between where it was and its target.
    for (size_t i = 0; i < n; ++i) {
        const uint8_t was = row.before[i], to = target.data()[i], now = row.vector.data()[i];
        c.expect(now >= std::min(was, to) && now <= std::max(was, to), "a byte stays between itself and its target");
    }
}

void fuzzAddOffsetRow(KernelCase &c)
{
    const int32_t count = c.side(kMaxCount);
    c.describe("%d bytes", count);
    const size_t n = static_cast<size_t>(count);
    Exact<int16_t> offset(n);
    c.fill(offset);  // any int16, from the fill styles' bytes
    OutputPair<> row(c, n);
    addOffsetRow(offset.data(), row.vector.data(), count);
    addOffsetRowRef(offset.data(), row.scalar.data(), count);
    row.check(c, "row");
}

// The cell sums of one row, with and without the values: both accumulate into a row of sums
// that starts from the input's bytes (any uint32, wrapping alike in both twins).
void fuzzCellSumsRow(KernelCase &c)
{
    const int32_t count = c.side(kMaxCount);
    const bool products = c.in().u8() & 1;
    c.describe("%d sums%s", count, products ? " of products" : "");
    const size_t n = static_cast<size_t>(count);
    Exact<> value(n), weight(n);
    c.fill(value);
    c.fill(weight);
    OutputPair<uint32_t> acc(c, n);
    if (products) {
        accumulateProductsRow(value.data(), weight.data(), acc.vector.data(), count);
        accumulateProductsRowRef(value.data(), weight.data(), acc.scalar.data(), count);
    } else {
        accumulateRow(weight.data(), acc.vector.data(), count);
        accumulateRowRef(weight.data(), acc.scalar.data(), count);
    }
    checkBytes(c, acc, "sums");
}

void fuzzSlideSumsRow(KernelCase &c)
{
    const int32_t count = c.side(kMaxCount);
    c.describe("%d sums", count);
    const size_t n = static_cast<size_t>(count);
    Exact<uint32_t> enter(n), leave(n);
    c.fill(enter);
    c.fill(leave);
    OutputPair<uint32_t> run(c, n), out(c, n);
    slideSumsRow(enter.data(), leave.data(), run.vector.data(), out.vector.data(), count);
    slideSumsRowRef(enter.data(), leave.data(), run.scalar.data(), out.scalar.data(), count);
    checkBytes(c, run, "running sums");
    checkBytes(c, out, "out");
}

// The greatest and the mean of three rows.
void fuzzThreeRows(KernelCase &c)
{
    const int32_t count = c.side(kMaxCount);
    const bool mean = c.in().u8() & 1;
    c.describe("%d bytes, %s", count, mean ? "mean" : "max");
    const size_t n = static_cast<size_t>(count);
    Exact<> a(n), b(n), d(n);
    c.fill(a);
    c.fill(b);
    c.fill(d);
    OutputPair<> out(c, n);
    if (mean) {
        meanOfRows(a.data(), b.data(), d.data(), out.vector.data(), count);
        meanOfRowsRef(a.data(), b.data(), d.data(), out.scalar.data(), count);
    } else {
        maxOfRows(a.data(), b.data(), d.data(), out.vector.data(), count);
        maxOfRowsRef(a.data(), b.data(), d.data(), out.scalar.data(), count);
    }
    out.check(c, "out");
}

// The chroma split of one row, or the 2 x 2 halving of two rows' pairs, into two planes.
void fuzzChromaRow(KernelCase &c)
{
    const int32_t count = c.side(kMaxCount / 2);
    const bool halve = c.in().u8() & 1;
    c.describe("%d values per plane, %s", count, halve ? "halved" : "split");
    const size_t n = static_cast<size_t>(count);
    Exact<> a((halve ? 4 : 2) * n), b(halve ? 4 * n : 0);
    c.fill(a);
    c.fill(b);
    OutputPair<> c0(c, n), c1(c, n);
    if (halve) {
        halveChromaRow(a.data(), b.data(), c0.vector.data(), c1.vector.data(), count);
        halveChromaRowRef(a.data(), b.data(), c0.scalar.data(), c1.scalar.data(), count);
    } else {
        splitChromaRow(a.data(), c0.vector.data(), c1.vector.data(), count);
        splitChromaRowRef(a.data(), c0.scalar.data(), c1.scalar.data(), count);
    }
    c0.check(c, "c0");
    c1.check(c, "c1");
}

// The face-shape warp's node row between two node rows, within the shifts a node holds.
void fuzzInterpolateNodes(KernelCase &c)
{
    const int32_t count = c.side(kMaxCount);
    const int32_t cell = c.in().u8() & 1 ? kChromaCell : kLumaCell;
    const int32_t k = c.range(0, cell);
    c.describe("%d values, cell %d, row %d", count, cell, k);
    const size_t n = static_cast<size_t>(count);
    Exact<int16_t> upper(n), lower(n);
    Filler &f = c.filler();
    for (Exact<int16_t> *row : {&upper, &lower}) {
        for (size_t i = 0; i < n; ++i) {
            row->data()[i] = static_cast<int16_t>(static_cast<int32_t>(f.next() % (2 * kMaxNodeShift + 1)) - kMaxNodeShift);
        }
    }
    OutputPair<int16_t> out(c, n);
    interpolateNodes(upper.data(), lower.data(), cell, k, count, out.vector.data());
    interpolateNodesRef(upper.data(), lower.data(), cell, k, count, out.scalar.data());
    checkBytes(c, out, "nodes");
}

}  // namespace zelto::fuzz
