// The row sampling of the face-shape warp: hand values, and the vector rows against the
// scalar references on random fields, with rows that start and end anywhere and positions
// pushed past every edge of the copy.
#include <gtest/gtest.h>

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
    // Exactly the rows' bytes and the bytes after them that the rows may read (one for luma,
    // two for chroma), so that a read further is caught by the sanitizers.
    c.bytes.resize(static_cast<size_t>(stride) * (height - 1) + static_cast<size_t>(width) * pixelBytes +
                   static_cast<size_t>(pixelBytes));
    for (uint8_t &b : c.bytes) {
        b = static_cast<uint8_t>(rng());
    }
    c.source = {c.bytes.data(), stride, width, height};
    return c;
}

// Node pairs for a row of `width` pixels, in 1/256 pixel times the cell, within +-limit pixels.
std::vector<int32_t> randomNodes(std::mt19937 &rng, int32_t width, int32_t cell, int32_t limit)
{
    std::vector<int32_t> nodes(2 * static_cast<size_t>((width - 1) / cell + 2));
    std::uniform_int_distribution<int32_t> d(-256 * limit * cell, 256 * limit * cell);
    for (int32_t &n : nodes) {
        n = d(rng);
    }
    return nodes;
}

std::vector<int32_t> constantNodes(int32_t width, int32_t cell, int32_t dx, int32_t dy)
{
    std::vector<int32_t> nodes(2 * static_cast<size_t>((width - 1) / cell + 2));
    for (size_t i = 0; i < nodes.size(); i += 2) {
        nodes[i] = dx * cell;
        nodes[i + 1] = dy * cell;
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
    // Luma displacement is (D + 512) >> 10 sixteenths with D = 64 times the node value.
    warpLumaRowRef(src, constantNodes(4, kLumaCell, 256, 0).data(), 0, 0, 4, out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{20, 30, 40, 40}));
    warpLumaRowRef(src, constantNodes(4, kLumaCell, 128, 128).data(), 0, 0, 4, out.data());
    // (10 + 20 + 50 + 60) / 4 = 35; (40 + 40 + 81 + 81) / 4 = 60.5 rounds to 61 (64 (242) + 128 >> 8).
    EXPECT_EQ(out, (std::vector<uint8_t>{35, 45, 55, 61}));
    // Far up and left: everything reads the first byte.
    warpLumaRowRef(src, constantNodes(4, kLumaCell, -256 * 50, -256 * 50).data(), 1, 0, 4, out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 10, 10, 10}));
    // Chroma pairs share the position; the field is halved: 512 in the nodes is one pixel.
    const WarpSource pairs{bytes.data(), 8, 4, 1};
    std::vector<uint8_t> outPairs(8);
    warpChromaRowRef(pairs, constantNodes(4, kChromaCell, 512, 0).data(), 0, 0, 4, outPairs.data());
    EXPECT_EQ(outPairs, (std::vector<uint8_t>{30, 40, 50, 60, 70, 81, 70, 81}));
}

// Nodes of a smooth field: a walk from a random start in steps of at most `step` pixels, as
// the warp's fields are, so that the groups' samples mostly lie in one short window.
std::vector<int32_t> smoothNodes(std::mt19937 &rng, int32_t width, int32_t cell, int32_t limit, float step)
{
    std::vector<int32_t> nodes = randomNodes(rng, width, cell, limit);
    const int32_t most = static_cast<int32_t>(256 * cell * step);
    std::uniform_int_distribution<int32_t> d(-most, most);
    for (size_t i = 2; i < nodes.size(); ++i) {
        nodes[i] = nodes[i - 2] + d(rng);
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
        const std::vector<int32_t> lumaNodes = nodesFor(kLumaCell);
        const std::vector<int32_t> chromaNodes = nodesFor(kChromaCell);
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
                         ::testing::Values(RowCase{64, 16, 2, 0}, RowCase{61, 9, 40, 0}, RowCase{200, 3, 300, 0},
                                           RowCase{7, 7, 5, 0}, RowCase{33, 1, 20, 0}, RowCase{2, 2, 3, 0},
                                           RowCase{160, 24, 3, 0.1f}, RowCase{97, 40, 12, 0.3f},
                                           RowCase{40, 18, 30, 0.05f}));

}  // namespace
}  // namespace zelto
