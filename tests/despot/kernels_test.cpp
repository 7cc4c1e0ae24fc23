// The vector kernels of the local corrections against their scalar references, byte for byte,
// on random bytes and every length from 0 to past four vectors (the scalar tails included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <random>
#include <vector>

#include "aiskin/cell_grid.h"
#include "aiskin/spot_kernels.h"

namespace zelto::test {
namespace {

// Feeds the same bytes to each vector kernel and to its scalar Ref twin, then compares the
// outputs. Agreement alone could hide a mistake made by both, so the last test pins three of the
// references to values worked by hand, and the mean kernel is checked against its formula.
// CellGrid has no twin here: its cell sums, window sums and spread rows are recomputed one by one
// from the definitions. Each random test seeds its own generator with a constant, so a failure
// comes back with the same data on the next run.
std::vector<uint8_t> randomBytes(std::mt19937 &rng, size_t n)
{
    std::vector<uint8_t> v(n);
    // Each byte takes one draw and keeps its low 8 bits, so adding or reordering a draw changes
    // all the data that follows in that test.
    for (uint8_t &b : v) b = static_cast<uint8_t>(rng());
    return v;
}

TEST(SpotKernels, RowKernelsMatchTheirReferences)
{
    std::mt19937 rng(7);
    for (int n = 0; n <= 70; ++n) {
        const auto a = randomBytes(rng, n), b = randomBytes(rng, n), s = randomBytes(rng, n);
        for (uint8_t t : {0, 2, 9, 200}) {
            std::vector<uint8_t> got(n), want(n);
            spotWeightRow(a.data(), b.data(), s.data(), t, got.data(), n);
            spotWeightRowRef(a.data(), b.data(), s.data(), t, want.data(), n);
            EXPECT_EQ(got, want) << n << " " << int(t);
        }
        // This kernel works in place, so both versions need their own copy of the same starting
        // row.
        auto row = randomBytes(rng, n), ref = row;
        fillTowardRow(a.data(), s.data(), row.data(), n);
        fillTowardRowRef(a.data(), s.data(), ref.data(), n);
        EXPECT_EQ(row, ref) << n;
        std::vector<int16_t> offset(n);
        for (int16_t &o : offset) o = static_cast<int16_t>(rng());
        // The two ends of the 16-bit range show an overflow when the rounding 8 is added. -8 and
        // -9 lie on either side of a rounding step: (-8 + 8) / 16 gives 0, while floor((-9 + 8) /
        // 16) gives -1.
        if (n > 3) offset[0] = -32768, offset[1] = 32767, offset[2] = -8, offset[3] = -9;
        row = randomBytes(rng, n);
        ref = row;
        addOffsetRow(offset.data(), row.data(), n);
        addOffsetRowRef(offset.data(), ref.data(), n);
        EXPECT_EQ(row, ref) << n;
    }
}

TEST(SpotKernels, HalvingsMatchTheirReferencesWithStrides)
{
    std::mt19937 rng(11);
    for (int w : {1, 7, 16, 17, 33, 64}) {
        // Strides wider than the rows (2 * w source bytes, w output bytes) catch code that takes
        // the width for the stride.
        const int h = 5, srcStride = 2 * w + 3, dstStride = w + 5;
        const auto src = randomBytes(rng, size_t(srcStride) * 2 * h);
        // Both buffers start equal and are compared whole, padding included, so a stray write past
        // column w shows as a difference.
        std::vector<uint8_t> got(size_t(dstStride) * h, 0), want(got);
        halvePlane(src.data(), srcStride, got.data(), dstStride, w, h);
        halvePlaneRef(src.data(), srcStride, want.data(), dstStride, w, h);
        EXPECT_EQ(got, want) << w;
        minHalvePlane(src.data(), srcStride, got.data(), dstStride, w, h);
        minHalvePlaneRef(src.data(), srcStride, want.data(), dstStride, w, h);
        EXPECT_EQ(got, want) << w;
    }
}

// The grid kernels: sums into 32-bit columns (from values near their largest, so that a lost
// carry shows), the sliding window's row, the 3-row maxima and means (every sum of three bytes
// up to 765 among the random rows, the extremes placed), and the chroma splits.
TEST(SpotKernels, GridKernelsMatchTheirReferences)
{
    std::mt19937 rng(13);
    for (int n = 0; n <= 70; ++n) {
        const auto a = randomBytes(rng, n), b = randomBytes(rng, n), c = randomBytes(rng, n);
        std::vector<uint32_t> got(n), want(n);
        // The largest start, 0xFFFF00FF, plus the largest product, 255 * 255 = 0xFE01, gives
        // 0xFFFFFF00; a further byte of 255 reaches 0xFFFFFFFF, so the columns come to the very
        // top without wrapping.
        for (uint32_t &v : got) v = 0xFFFF0000u + (rng() & 0xFFu);
        want = got;
        accumulateProductsRow(a.data(), b.data(), got.data(), n);
        accumulateProductsRowRef(a.data(), b.data(), want.data(), n);
        EXPECT_EQ(got, want) << n;
        accumulateRow(c.data(), got.data(), n);
        accumulateRowRef(c.data(), want.data(), n);
        EXPECT_EQ(got, want) << n;
        std::vector<uint32_t> enter(n), leave(n), runGot(n), runWant, outGot(n), outWant(n);
        // Full 32-bit values make the sums and differences wrap, which unsigned arithmetic defines
        // modulo 2^32, so both versions must still agree.
        for (int i = 0; i < n; ++i) enter[i] = rng(), leave[i] = rng(), runGot[i] = rng();
        runWant = runGot;
        slideSumsRow(enter.data(), leave.data(), runGot.data(), outGot.data(), n);
        slideSumsRowRef(enter.data(), leave.data(), runWant.data(), outWant.data(), n);
        // The running sums are updated in place as well as written out, so both results are
        // compared.
        EXPECT_EQ(runGot, runWant) << n;
        EXPECT_EQ(outGot, outWant) << n;
        auto x = a, y = b, z = c;
        // Sums of 765, 0 and 764, which random bytes would hardly ever give.
        if (n > 2) x[0] = y[0] = z[0] = 255, x[1] = y[1] = z[1] = 0, x[2] = 255, y[2] = 255, z[2] = 254;
        std::vector<uint8_t> bytesGot(n), bytesWant(n);
        maxOfRows(x.data(), y.data(), z.data(), bytesGot.data(), n);
        maxOfRowsRef(x.data(), y.data(), z.data(), bytesWant.data(), n);
        EXPECT_EQ(bytesGot, bytesWant) << n;
        meanOfRows(x.data(), y.data(), z.data(), bytesGot.data(), n);
        meanOfRowsRef(x.data(), y.data(), z.data(), bytesWant.data(), n);
        EXPECT_EQ(bytesGot, bytesWant) << n;
        const auto pairs = randomBytes(rng, 4 * size_t(n)), below = randomBytes(rng, 4 * size_t(n));
        std::vector<uint8_t> c0(n), c1(n), r0(n), r1(n);
        splitChromaRow(pairs.data(), c0.data(), c1.data(), n);
        splitChromaRowRef(pairs.data(), r0.data(), r1.data(), n);
        EXPECT_EQ(c0, r0) << n;
        EXPECT_EQ(c1, r1) << n;
        halveChromaRow(pairs.data(), below.data(), c0.data(), c1.data(), n);
        halveChromaRowRef(pairs.data(), below.data(), r0.data(), r1.data(), n);
        EXPECT_EQ(c0, r0) << n;
        EXPECT_EQ(c1, r1) << n;
    }
}

// Every sum of three bytes: the vector mean divides by three exactly as the formula.
TEST(SpotKernels, MeanOfRowsIsTheRoundedThirdForEverySum)
{
    std::vector<uint8_t> a, b, c;
    // The sum fills a first, then b, then c: s = 600 becomes 255, 255 and 90. The index in the
    // arrays is therefore the sum itself.
    for (int s = 0; s <= 765; ++s) {
        a.push_back(static_cast<uint8_t>(std::min(255, s)));
        b.push_back(static_cast<uint8_t>(std::min(255, std::max(0, s - 255))));
        c.push_back(static_cast<uint8_t>(std::max(0, s - 510)));
    }
    std::vector<uint8_t> got(a.size());
    meanOfRows(a.data(), b.data(), c.data(), got.data(), static_cast<int32_t>(a.size()));
    // Adding 1 before the division rounds to nearest: 4 gives 1 and 5 gives 2. A third never falls
    // on a tie.
    for (int s = 0; s <= 765; ++s) EXPECT_EQ(got[s], (s + 1) / 3) << s;
}

// The cell index and 8-bit fraction of pixel x with `size` pixels per cell, whose centre lies
// at (x + 0.5) / size - 0.5 cells; clamped to the first and last cells.
std::pair<int, int> cellTap(int x, int size, int cells)
{
    // With 2 pixels per cell, x = 3 gives 3.5 / 2 - 0.5 = 1.25: cell 1, fraction 64. x = 0 gives
    // -0.25, left of the first centre, and is clamped.
    const double u = (x + 0.5) / size - 0.5;
    const int i = static_cast<int>(std::floor(u));
    if (i < 0) return {0, 0};
    if (i >= cells - 1) return {cells - 1, 0};
    // The small term keeps a fraction that should be whole from dropping by one when the double
    // lands just under it.
    return {i, static_cast<int>(std::floor((u - i) * 256 + 1e-9))};
}

// Cell sums, window sums and the bilinear spread against sums and taps worked out one by one.
TEST(CellGridTest, SumsAndSpreadsMatchDirectFormulas)
{
    std::mt19937 rng(17);
    // The first two sizes leave partial cells at the right and bottom edges; the third divides
    // evenly.
    for (const auto &[w, h, cell] : {std::tuple{37, 23, 2}, std::tuple{64, 40, 3}, std::tuple{20, 50, 5}}) {
        CellGrid grid;
        grid.reserve(GridBounds{w, h, size_t(w) * h});
        grid.configure(w, h, cell);
        const auto value = randomBytes(rng, size_t(w) * h), weight = randomBytes(rng, size_t(w) * h);
        std::vector<uint32_t> sums(grid.count()), boxed(grid.count());
        grid.weightedSums(value.data(), weight.data(), sums.data());
        for (int c = 0; c < grid.count(); ++c) {
            const int cx = c % grid.cellsAcross(), cy = c / grid.cellsAcross();
            uint32_t want = 0;
            // Edge cells are cut at the frame: at width 37 and cell 2, the last column of cells
            // covers only x = 36.
            for (int y = cy * cell; y < std::min(h, (cy + 1) * cell); ++y)
                for (int x = cx * cell; x < std::min(w, (cx + 1) * cell); ++x) want += value[y * w + x] * weight[y * w + x];
            // Stops the test at once, because the window sums below take these sums as their
            // input.
            ASSERT_EQ(sums[c], want) << c;
        }
        for (int radius : {1, 2}) {
            grid.boxSums(sums.data(), radius, boxed.data());
            for (int c = 0; c < grid.count(); ++c) {
                const int cx = c % grid.cellsAcross(), cy = c / grid.cellsAcross();
                uint32_t want = 0;
                // The window is clipped at the grid's edge, not padded: a corner cell with radius
                // 1 sums 4 cells, not 9.
                for (int j = std::max(0, cy - radius); j <= std::min(grid.cellsDown() - 1, cy + radius); ++j)
                    for (int i = std::max(0, cx - radius); i <= std::min(grid.cellsAcross() - 1, cx + radius); ++i)
                        want += sums[j * grid.cellsAcross() + i];
                ASSERT_EQ(boxed[c], want) << c << " radius " << radius;
            }
        }
        const auto cells = randomBytes(rng, size_t(grid.count()));
        for (int scale : {1, 2, 4}) {
            const int size = cell * scale, fw = w * scale;
            std::vector<uint8_t> row(fw);
            for (int y = 0; y < h * scale; y += 3) {
                // The start moves with y and the end stops up to 4 pixels short, so spans begin
                // and end at varied places; x0 stays in the left half, so no span is empty.
                const int x0 = (y * 7) % (fw / 2), x1 = fw - (y % 5);
                grid.spreadRow(cells.data(), scale, y, x0, x1, row.data());
                const auto [j, wy] = cellTap(y, size, grid.cellsDown());
                // On the last row of cells the fraction is 0, so the clamped neighbour adds
                // nothing and only keeps the index inside the grid.
                const int j1 = std::min(grid.cellsDown() - 1, j + 1);
                for (int x = x0; x < x1; ++x) {
                    const auto [i, wx] = cellTap(x, size, grid.cellsAcross());
                    const int i1 = std::min(grid.cellsAcross() - 1, i + 1);
                    auto at = [&](int cj, int ci) { return int(cells[cj * grid.cellsAcross() + ci]); };
                    const int top = at(j, i) * (256 - wx) + at(j, i1) * wx, bottom = at(j1, i) * (256 - wx) + at(j1, i1) * wx;
                    // The four weights add up to 256 * 256 = 65536, so 32768 is half a level.
                    // Rounding happens once, here; rounding top and bottom separately could change
                    // the result. Output starts at row[0] for pixel x0.
                    ASSERT_EQ(row[x - x0], (top * (256 - wy) + bottom * wy + 32768) >> 16) << x << "," << y << " scale " << scale;
                }
            }
        }
    }
}

// Hand values of the formulas.
TEST(SpotKernels, ReferencesGiveTheFormulasValues)
{
    // Depths beyond the threshold of 2 are -2, 1, 3 and 18.
    const uint8_t luma[] = {100, 100, 100, 100}, back[] = {100, 103, 105, 120}, skin[] = {255, 255, 128, 0};
    uint8_t w[4];
    spotWeightRowRef(luma, back, skin, 2, w, 4);
    EXPECT_EQ(w[0], 0);    // not below
    EXPECT_EQ(w[1], 128);  // 1 level past the threshold
    EXPECT_EQ(w[2], 128);  // full depth on half skin
    EXPECT_EQ(w[3], 0);    // no skin
    const uint8_t target[] = {200, 0, 101, 99}, amount[] = {255, 128, 128, 127};
    uint8_t row[] = {100, 100, 100, 100};
    fillTowardRowRef(target, amount, row, 4);
    EXPECT_EQ(row[0], 200);  // 255 * 100 / 256 = 99.6, rounded
    // -100 * 128 / 256 = -50.
    EXPECT_EQ(row[1], 50);
    EXPECT_EQ(row[2], 101);  // half a level rounds away from zero
    EXPECT_EQ(row[3], 100);  // 127 / 256 of a level rounds to nothing
    const int16_t offset[] = {24, -24, 7, -9};
    uint8_t lifted[] = {10, 10, 255, 0};
    addOffsetRowRef(offset, lifted, 4);
    EXPECT_EQ(lifted[0], 12);  // (24 + 8) / 16
    EXPECT_EQ(lifted[1], 9);   // floor(-16 / 16)
    // (7 + 8) / 16 floors to 0, so 255 stays without any clamping.
    EXPECT_EQ(lifted[2], 255);
    EXPECT_EQ(lifted[3], 0);   // floor(-1 / 16) = -1, clamped
}

}  // namespace
}  // namespace zelto::test
