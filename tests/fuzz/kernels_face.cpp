// fuzz_kernels over the per-pixel kernels of the face modules: the face-shape warp's luma and
// chroma rows (src/shape) and the make-up's tint, shift and whitening blends (src/makeup).
#include <algorithm>

#include "kernel_case.h"
#include "makeup/makeup_kernels.h"
#include "shape/shape_kernels.h"

namespace zelto::fuzz {
namespace {

// The displacement of one node, in 1/16 pixel: mostly within 64 pixels, else within 2 (the
// smooth field of a real face, where the vector rows take plain loads), none, or up to the
// largest shift a node holds (beyond small copies: positions are clamped).
int16_t nodeValue(Filler &f, uint8_t mode)
{
    const int32_t limit = mode < 128 ? 64 * 16 : mode < 192 ? 2 * 16 : mode < 224 ? 0 : kMaxNodeShift;
    if (limit == 0) return 0;
    return static_cast<int16_t>(static_cast<int32_t>(f.next() % static_cast<uint32_t>(2 * limit + 1)) - limit);
}

void fuzzWarpRow(KernelCase &c, bool chroma)
{
    const int32_t cell = chroma ? kChromaCell : kLumaCell;
    const int32_t pixelBytes = chroma ? 2 : 1;
    // The copy of the region: at least one pixel a side, any stride from its row on.
    const int32_t w = std::max(c.side(kMaxSide), 1), h = std::max(limitRows(c.side(kMaxSide), w), 1);
    const int32_t stride = pixelBytes * w + c.pad();
    const int32_t y = c.range(-4, h + 4);
    int32_t first = c.range(0, w), end = c.range(0, w);
    if (first > end) std::swap(first, end);
    const uint8_t mode = c.in().u8();
    c.describe("%s copy %dx%d (stride %d) row %d pixels [%d, %d) field mode %d", chroma ? "chroma" : "luma", w, h,
               stride, y, first, end, mode);
    // The copy, exactly: nothing past its last pixel may be read.
    Exact<> copy(planeBytes(h, pixelBytes * w, stride));
    c.fill(copy);
    // Node columns up to the one right of the last pixel's cell.
    const size_t nodeCount = end > 0 ? 2 * (static_cast<size_t>(end - 1) / cell + 2) : 0;
    Exact<int16_t> nodes(nodeCount);
    Filler &f = c.filler();
    for (size_t i = 0; i < nodeCount; ++i) nodes.data()[i] = nodeValue(f, mode);
    OutputPair<> out(c, static_cast<size_t>(pixelBytes) * static_cast<size_t>(end));
    const WarpSource src{copy.data(), stride, w, h};
    if (chroma) {
        warpChromaRow(src, nodes.data(), y, first, end, out.vector.data());
        warpChromaRowRef(src, nodes.data(), y, first, end, out.scalar.data());
    } else {
        warpLumaRow(src, nodes.data(), y, first, end, out.vector.data());
        warpLumaRowRef(src, nodes.data(), y, first, end, out.scalar.data());
    }
    out.check(c, "row");
    const uint8_t *vector = out.vector.data();
    const size_t firstByte = static_cast<size_t>(pixelBytes) * static_cast<size_t>(first);
    c.expect(sameBytes(vector, out.before.data(), firstByte), "pixels before the first are left");
    if (mode >= 192 && mode < 224) {
        // No displacement: the copy's own row (clamped into the copy), byte for byte.
        const int32_t row = std::clamp(y, 0, h - 1);
        for (int32_t x = first; x < end; ++x) {
            const int32_t at = row * stride + pixelBytes * std::min(x, w - 1);
            for (int32_t b = 0; b < pixelBytes; ++b) {
                c.expect(vector[pixelBytes * x + b] == copy.data()[at + b], "a zero field copies the row");
            }
        }
    }
}

// The rows of one make-up blend: two luma rows, their chroma row and two mask rows of an even
// width (up to a wide frame's), masks mostly of few values.
struct RowPair {
    explicit RowPair(KernelCase &c)
        : width(2 * c.range(0, kMaxCount / 2)), mask0(static_cast<size_t>(width)), mask1(static_cast<size_t>(width)),
          y0(c, static_cast<size_t>(width)), y1(c, static_cast<size_t>(width)), uv(c, static_cast<size_t>(width))
    {
        c.fill(mask0);
        c.fill(mask1);
    }
    void check(const KernelCase &c) const
    {
        y0.check(c, "luma row 0");
        y1.check(c, "luma row 1");
        uv.check(c, "chroma row");
    }

    int32_t width;
    Exact<> mask0, mask1;
    OutputPair<> y0, y1, uv;
};

template <class Params>
using RowPairKernel = void (*)(uint8_t *, uint8_t *, uint8_t *, const uint8_t *, const uint8_t *, int32_t,
                               const Params &);

// Both twins on their own copies of the rows; at gain 0 neither may change a byte.
template <class Params>
void compareRowPairs(KernelCase &c, RowPair &rows, const Params &p, RowPairKernel<Params> vector,
                     RowPairKernel<Params> scalar)
{
    vector(rows.y0.vector.data(), rows.y1.vector.data(), rows.uv.vector.data(), rows.mask0.data(), rows.mask1.data(),
           rows.width, p);
    scalar(rows.y0.scalar.data(), rows.y1.scalar.data(), rows.uv.scalar.data(), rows.mask0.data(), rows.mask1.data(),
           rows.width, p);
    rows.check(c);
    if (p.gain == 0) c.expect(rows.y0.unchanged() && rows.y1.unchanged() && rows.uv.unchanged(), "gain 0 changes nothing");
}

}  // namespace

void fuzzWarpLumaRow(KernelCase &c) { fuzzWarpRow(c, false); }
void fuzzWarpChromaRow(KernelCase &c) { fuzzWarpRow(c, true); }

void fuzzTintRowPair(KernelCase &c)
{
    TintParams p{};
    p.gain = c.range(0, 256);
    p.lumaShift = c.range(-127, 127);
    p.target0 = static_cast<uint8_t>(c.range(0, 255));
    p.target1 = static_cast<uint8_t>(c.range(0, 255));
    RowPair rows(c);
    c.describe("width %d gain %d luma shift %d target (%d, %d)", rows.width, p.gain, p.lumaShift, p.target0, p.target1);
    compareRowPairs<TintParams>(c, rows, p, tintRowPair, tintRowPairRef);
}

void fuzzShiftRowPair(KernelCase &c)
{
    ShiftParams p{};
    p.gain = c.range(0, 256);
    p.lumaShift = c.range(-127, 127);
    p.shift0 = c.range(-127, 127);
    p.shift1 = c.range(-127, 127);
    RowPair rows(c);
    c.describe("width %d gain %d shifts %d (%d, %d)", rows.width, p.gain, p.lumaShift, p.shift0, p.shift1);
    compareRowPairs<ShiftParams>(c, rows, p, shiftRowPair, shiftRowPairRef);
}

void fuzzWhitenRowPair(KernelCase &c)
{
    WhitenParams p{};
    p.gain = c.range(0, 256);
    p.lumaFloor = c.range(0, 255);
    p.vFirst = c.flag();
    RowPair rows(c);
    c.describe("width %d gain %d luma floor %d %s", rows.width, p.gain, p.lumaFloor, p.vFirst ? "NV21" : "NV12");
    compareRowPairs<WhitenParams>(c, rows, p, whitenRowPair, whitenRowPairRef);
}

}  // namespace zelto::fuzz
