// fuzz_kernels over the kernels of the local face corrections (src/aiskin/spot_kernels.h): the
// 2 x 2 halvings of the face grid, the spot weight row, the fill toward a target and the
// under-eye offset row.
#include <algorithm>

#include "aiskin/spot_kernels.h"
#include "kernel_case.h"

namespace zelto::fuzz {
namespace {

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

}  // namespace zelto::fuzz
