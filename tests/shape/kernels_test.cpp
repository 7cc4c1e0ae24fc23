// The row sampling of the face-shape warp: hand values, and the vector rows against the
// scalar references on random fields, with rows that start and end anywhere and positions
// pushed past every edge of the copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "shape/shape_kernels.h"

namespace zelto {
namespace {

struct Copy {
    std::vector<uint8_t> bytes;
    WarpSource source;
};

// A copy of width x height pixels of pixelBytes bytes, rows padded to stride, random bytes.
Copy randomCopy(std::mt19937 &rng, int32_t width, int32_t height, int32_t pixelBytes, int32_t pad)
{
    Copy c;
    const int32_t stride = width * pixelBytes + pad;
    // Exactly the rows' bytes, so that a read past the last pixel is caught by the sanitizers.
    c.bytes.resize(static_cast<size_t>(stride) * (height - 1) + static_cast<size_t>(width) * pixelBytes);
    for (uint8_t &b : c.bytes) {
        b = static_cast<uint8_t>(rng());
    }
    c.source = {c.bytes.data(), stride, width, height};
    return c;
}

// Node pairs for a row of `width` pixels, in 1/16 pixel, within +-limit pixels.
std::vector<int16_t> randomNodes(std::mt19937 &rng, int32_t width, int32_t cell, int32_t limit)
{
    std::vector<int16_t> nodes(2 * static_cast<size_t>((width - 1) / cell + 2));
    std::uniform_int_distribution<int32_t> d(-16 * limit, 16 * limit);
    for (int16_t &n : nodes) {
        n = static_cast<int16_t>(d(rng));
    }
    return nodes;
}

// The same shift (dx, dy), in 1/16 pixel, at every node.
std::vector<int16_t> constantNodes(int32_t width, int32_t cell, int16_t dx, int16_t dy)
{
    std::vector<int16_t> nodes(2 * static_cast<size_t>((width - 1) / cell + 2));
    for (size_t i = 0; i < nodes.size(); i += 2) {
        nodes[i] = dx;
        nodes[i + 1] = dy;
    }
    return nodes;
}

TEST(ShapeKernels, ZeroFieldCopiesTheRowExactly)
{
    std::mt19937 rng(1);
    const Copy luma = randomCopy(rng, 37, 5, 1, 3);
    const Copy chroma = randomCopy(rng, 19, 5, 2, 1);
    for (int32_t y = 0; y < 5; ++y) {
        std::vector<uint8_t> outL(37), outC(38);
        warpLumaRow(luma.source, constantNodes(37, kLumaCell, 0, 0).data(), y, 0, 37, outL.data());
        warpChromaRow(chroma.source, constantNodes(19, kChromaCell, 0, 0).data(), y, 0, 19, outC.data());
        EXPECT_EQ(outL, std::vector<uint8_t>(luma.bytes.begin() + y * luma.source.stride,
                                             luma.bytes.begin() + y * luma.source.stride + 37));
        EXPECT_EQ(outC, std::vector<uint8_t>(chroma.bytes.begin() + y * chroma.source.stride,
                                             chroma.bytes.begin() + y * chroma.source.stride + 38));
    }
}

// Hand values on a 4 x 2 copy: a whole pixel to the right reads the right neighbour (the last
// column clamps), half a pixel right and down averages four bytes with rounding.
TEST(ShapeKernels, HandValues)
{
    const std::vector<uint8_t> bytes = {10, 20, 30, 40, 50, 60, 70, 81};
    const WarpSource src{bytes.data(), 4, 4, 2};
    std::vector<uint8_t> out(4);
    // Node values are sixteenths of a pixel: 16 is a whole pixel.
    warpLumaRowRef(src, constantNodes(4, kLumaCell, 16, 0).data(), 0, 0, 4, out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{20, 30, 40, 40}));
    warpLumaRowRef(src, constantNodes(4, kLumaCell, 8, 8).data(), 0, 0, 4, out.data());
    // (10 + 20 + 50 + 60) / 4 = 35; (40 + 40 + 81 + 81) / 4 = 60.5 rounds to 61 (64 (242) + 128 >> 8).
    EXPECT_EQ(out, (std::vector<uint8_t>{35, 45, 55, 61}));
    // Far up and left: everything reads the first byte.
    warpLumaRowRef(src, constantNodes(4, kLumaCell, -16 * 50, -16 * 50).data(), 1, 0, 4, out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 10, 10, 10}));
    // Chroma pairs share the position.
    const WarpSource pairs{bytes.data(), 8, 4, 1};
    std::vector<uint8_t> outPairs(8);
    warpChromaRowRef(pairs, constantNodes(4, kChromaCell, 16, 0).data(), 0, 0, 4, outPairs.data());
    EXPECT_EQ(outPairs, (std::vector<uint8_t>{30, 40, 50, 60, 70, 81, 70, 81}));
    // Between nodes the shift is interpolated and rounded: nodes 0 and 16 (a pixel) give
    // 0, 2, 4, ... 14 sixteenths over a luma cell: pixel 1 reads 2/16 of the way from 20 to 10,
    // 18.75, which rounds to 19; pixel 7 reads 14/16 of the way from 20 to 10, 11.25.
    std::vector<int16_t> ramp(4, 0);
    ramp[2] = 16;
    const std::vector<uint8_t> wide = {10, 20, 10, 20, 10, 20, 10, 20, 10};
    const WarpSource row{wide.data(), 9, 9, 1};
    std::vector<uint8_t> outRamp(8);
    warpLumaRowRef(row, ramp.data(), 0, 0, 8, outRamp.data());
    EXPECT_EQ(outRamp, (std::vector<uint8_t>{10, 19, 13, 16, 15, 14, 18, 11}));
}

// Nodes of a smooth field: a walk from a random start in steps of at most `step` pixels, as
// the warp's fields are, so that the groups' samples mostly lie in one short window.
std::vector<int16_t> smoothNodes(std::mt19937 &rng, int32_t width, int32_t cell, int32_t limit, float step)
{
    std::vector<int16_t> nodes = randomNodes(rng, width, cell, limit);
    const int32_t most = static_cast<int32_t>(16 * cell * step);
    std::uniform_int_distribution<int32_t> d(-most, most);
    for (size_t i = 2; i < nodes.size(); ++i) {
        nodes[i] = static_cast<int16_t>(std::clamp(nodes[i - 2] + d(rng), -kMaxNodeShift, kMaxNodeShift));
    }
    return nodes;
}

struct RowCase {
    int32_t width, height, limit;
    float smoothStep;  // 0: independent random nodes
};

class ShapeKernelsMatch : public ::testing::TestWithParam<RowCase> {};

TEST_P(ShapeKernelsMatch, VectorRowsGiveTheReferenceBytes)
{
    const RowCase c = GetParam();
    std::mt19937 rng(static_cast<uint32_t>(c.width * 131 + c.height * 7 + c.limit));
    const Copy luma = randomCopy(rng, c.width, c.height, 1, c.width % 5);
    const Copy chroma = randomCopy(rng, c.width, c.height, 2, c.width % 3);
    for (int trial = 0; trial < 200; ++trial) {
        const int32_t y = static_cast<int32_t>(rng() % static_cast<uint32_t>(c.height));
        const int32_t first = static_cast<int32_t>(rng() % static_cast<uint32_t>(c.width));
        const int32_t end = first + static_cast<int32_t>(rng() % static_cast<uint32_t>(c.width - first + 1));
        const auto nodesFor = [&](int32_t cell) {
            return c.smoothStep > 0 ? smoothNodes(rng, c.width, cell, c.limit, c.smoothStep)
                                    : randomNodes(rng, c.width, cell, c.limit);
        };
        const std::vector<int16_t> lumaNodes = nodesFor(kLumaCell);
        const std::vector<int16_t> chromaNodes = nodesFor(kChromaCell);
        std::vector<uint8_t> vec(2 * static_cast<size_t>(c.width), 7), ref(vec);
        warpLumaRow(luma.source, lumaNodes.data(), y, first, end, vec.data());
        warpLumaRowRef(luma.source, lumaNodes.data(), y, first, end, ref.data());
        ASSERT_EQ(vec, ref) << "luma row " << y << " pixels " << first << " to " << end;
        warpChromaRow(chroma.source, chromaNodes.data(), y, first, end, vec.data());
        warpChromaRowRef(chroma.source, chromaNodes.data(), y, first, end, ref.data());
        ASSERT_EQ(vec, ref) << "chroma row " << y << " pixels " << first << " to " << end;
    }
}

// Small fields that stay inside, fields that reach past every edge, copies narrower than a
// vector group and a single row; smooth fields, near and far from the copy's edges.
INSTANTIATE_TEST_SUITE_P(Fields, ShapeKernelsMatch,
                         ::testing::Values(RowCase{64, 16, 2, 0}, RowCase{61, 9, 40, 0}, RowCase{200, 3, 255, 0},
                                           RowCase{7, 7, 5, 0}, RowCase{33, 1, 20, 0}, RowCase{2, 2, 3, 0},
                                           RowCase{160, 24, 3, 0.1f}, RowCase{97, 40, 12, 0.3f},
                                           RowCase{40, 18, 30, 0.05f}));

// Row nodes between two node rows: hand values (rounding of halves, both signs), then the
// vector form against the reference on random nodes up to the largest shift.
TEST(ShapeKernels, RowNodesInterpolate)
{
    // Luma, row 2 of 8: (3 6 + 4 2) / 8 = 3.25 gives 3; (1 6 + 2 2) / 8 = 1.25 gives 1;
    // (5 6 + 1 2) / 8 = 4; (1 6 + 3 2) / 8 = 1.5 is a half: 2, and -2; the largest shift stays.
    const int16_t upper[7] = {3, 1, 5, 1, -1, 4095, -4095};
    const int16_t lower[7] = {4, 2, 1, 3, -3, 4095, -4095};
    int16_t out[7];
    interpolateNodesRef(upper, lower, 8, 2, 7, out);
    EXPECT_EQ(std::vector<int16_t>(out, out + 7), (std::vector<int16_t>{3, 1, 4, 2, -2, 4095, -4095}));
    // Chroma, row 1 of 4: the field halved, (5 3 + 6) / 8 = 2.625 gives 3; (3 3 + 3) / 8 = 1.5: 2.
    const int16_t half[2] = {5, 3}, next[2] = {6, 3};
    interpolateNodesRef(half, next, 4, 1, 2, out);
    EXPECT_EQ(std::vector<int16_t>(out, out + 2), (std::vector<int16_t>{3, 2}));
    std::mt19937 rng(3);
    std::uniform_int_distribution<int32_t> d(-kMaxNodeShift, kMaxNodeShift);
    for (int trial = 0; trial < 50; ++trial) {
        const int32_t count = static_cast<int32_t>(rng() % 70);
        std::vector<int16_t> up(static_cast<size_t>(count)), low(up);
        for (int32_t i = 0; i < count; ++i) {
            up[static_cast<size_t>(i)] = static_cast<int16_t>(d(rng) >> (rng() % 10));
            low[static_cast<size_t>(i)] = static_cast<int16_t>(i % 9 == 0 ? kMaxNodeShift : d(rng) >> (rng() % 10));
        }
        const int32_t cell = trial % 2 == 0 ? kLumaCell : kChromaCell;
        const int32_t k = static_cast<int32_t>(rng() % static_cast<uint32_t>(cell));
        std::vector<int16_t> vec(static_cast<size_t>(count) + 1, 7), ref(vec);
        interpolateNodes(up.data(), low.data(), cell, k, count, vec.data());
        interpolateNodesRef(up.data(), low.data(), cell, k, count, ref.data());
        ASSERT_EQ(vec, ref) << "cell " << cell << " row " << k << " count " << count;
    }
}

}  // namespace
}  // namespace zelto
