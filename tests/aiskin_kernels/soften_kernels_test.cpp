// Soften-strength tables, kernels and mask, and the network-output blend: hand values from
// the formulas, and the vector kernels against their scalar references byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "aiskin/soften_kernels.h"
#include "aiskin/soften_mask.h"
#include "aiskin_kernels/random_bytes.h"

namespace zelto {
namespace {

TEST(EdgeTables, HandValues)
{
    uint8_t edge[256], curve[256];
    buildEdgeTable(edge);
    buildContrastCurve(curve);
    const std::pair<int, int> cases[] = {{0, 0}, {1, 31}, {2, 92}, {3, 143}, {5, 199}, {10, 238}, {42, 253},
                                         {43, 254}, {44, 254}, {200, 254}};
    for (auto [v, expected] : cases) {
        EXPECT_EQ(edge[v], expected) << "entry " << v;
        EXPECT_EQ(curve[v], expected) << "entry " << v;
    }
    EXPECT_EQ(edge[255], 254);
    EXPECT_EQ(curve[255], 0);
}

TEST(LevelScale, HandValues)
{
    const std::pair<int, int> cases[] = {{100, 128}, {50, 64}, {99, 126}, {31, 39}, {150, 128}, {0, 0}, {-5, 0}};
    for (auto [level, expected] : cases) {
        EXPECT_EQ(levelScale(level), expected) << "level " << level;
    }
}

struct StrengthCase {
    int contrast, edge, scale, expected;
    int floor = 80;
};

TEST(SoftenStrength, HandValues)
{
    // Hand-computed values, checked on both paths.
    const StrengthCase exact[] = {
        {0, 0, 128, 255},    // flat skin at full level
        {0, 0, 64, 127},     // flat skin at half level
        {0, 0, 0, 0},        // level 0
        {204, 0, 64, 40},    // contrast 204 and above: g = 0, floor 80 -> 80 * 64 >> 7
        {204, 255, 64, 40},  // e - min(255, 2c) is not positive there
        {255, 0, 128, 80},
        {10, 100, 128, 255},  // g = 243: capped at 255
        {60, 0, 128, 255},    // g = 180: 540 + 22 capped
        {200, 250, 128, 80},  // g = 5, a = 0: 17 raised to the floor
        // c = 150: g = 255 - 187 = 68, v = 204 + 8 + 0 = 212 -> 212 * 100 >> 7 = 165
        {150, 255, 100, 165},
        // c = 100: g = 130, 2c = 200, a = 2 * (240 - 200) = 80, v = min(255, 390 + 16 + 80) = 255
        {100, 240, 128, 255},
        // c = 170: g = 43, v = 129 + 5 + 0 = 134 -> 134 * 128 >> 7 = 134
        {170, 0, 128, 134},
        // Without the least strength, high contrast gives nothing: g = 0, a = 0.
        {204, 0, 64, 0, 0},
        {255, 0, 128, 0, 0},
        {170, 0, 128, 134, 0},  // above any floor the floor does not count
        {200, 250, 128, 15, 0},  // g = 5: 3 g + g / 8 = 15
    };
    for (const StrengthCase &c : exact) {
        std::vector<uint8_t> contrast(16, static_cast<uint8_t>(c.contrast)), edge(16, static_cast<uint8_t>(c.edge));
        std::vector<uint8_t> vec(16), ref(1);
        const uint8_t floor = static_cast<uint8_t>(c.floor);
        softenStrength(contrast.data(), edge.data(), c.scale, floor, vec.data(), 16);
        softenStrengthRef(contrast.data(), edge.data(), c.scale, floor, ref.data(), 1);
        EXPECT_EQ(vec[0], c.expected) << "c " << c.contrast << " e " << c.edge << " scale " << c.scale << " floor " << c.floor;
        EXPECT_EQ(ref[0], c.expected) << "c " << c.contrast << " e " << c.edge << " scale " << c.scale << " floor " << c.floor;
    }
}

TEST(SoftenKernels, VectorMatchesReference)
{
    std::mt19937 rng(7);
    uint8_t edge[256], curve[256];
    buildEdgeTable(edge);
    buildContrastCurve(curve);
    for (int count : {1, 15, 16, 17, 100, 4096 + 9}) {
        const auto a = randomBytes(count, rng), b = randomBytes(count, rng);
        // Small differences too, where the table is not flat.
        const auto near = randomBytes(count, rng, 0, 50);
        for (const uint8_t *table : {edge, curve}) {
            std::vector<uint8_t> vec(count), ref(count);
            edgeLookup(a.data(), b.data(), table, vec.data(), count);
            edgeLookupRef(a.data(), b.data(), table, ref.data(), count);
            EXPECT_EQ(vec, ref) << "count " << count;
            edgeLookup(near.data(), b.data(), table, vec.data(), count);
            edgeLookupRef(near.data(), b.data(), table, ref.data(), count);
            EXPECT_EQ(vec, ref) << "count " << count;
        }
        for (int scale : {0, 1, 39, 64, 127, 128}) {
            for (uint8_t floor : {0, 80, 255}) {
                std::vector<uint8_t> vec(count), ref(count);
                softenStrength(a.data(), b.data(), scale, floor, vec.data(), count);
                softenStrengthRef(a.data(), b.data(), scale, floor, ref.data(), count);
                EXPECT_EQ(vec, ref) << "count " << count << " scale " << scale << " floor " << int{floor};
            }
        }
        const auto alpha = randomBytes(count, rng), soften = randomBytes(count, rng), face = randomBytes(count, rng);
        const auto netOut = randomBytes(3 * count, rng), bgr = randomBytes(3 * count, rng);
        auto vec = bgr, ref = bgr;
        blendNetOutput(alpha.data(), soften.data(), face.data(), netOut.data(), vec.data(), count);
        blendNetOutputRef(alpha.data(), soften.data(), face.data(), netOut.data(), ref.data(), count);
        EXPECT_EQ(vec, ref) << "count " << count;
    }
}

// The blend weight is the smallest of the three masks; at weight 0 each byte keeps the
// input, at 255 it takes the network output, at 128 (128 o + 127 i) / 255 rounded.
TEST(BlendNetOutput, WeightExtremesAndMinimum)
{
    const int pixels = 32;
    std::vector<uint8_t> full(pixels, 255), zero(pixels, 0), half(pixels, 128);
    std::vector<uint8_t> netOut(3 * pixels), in(3 * pixels);
    const uint8_t inputs[] = {255, 128, 1, 0, 200, 37};
    for (int i = 0; i < 3 * pixels; ++i) {
        in[i] = inputs[i % 6];
        netOut[i] = inputs[(i + 3) % 6];
    }
    struct Case {
        const std::vector<uint8_t> *alpha, *soften, *face;
        int w;
    } cases[] = {{&full, &full, &zero, 0}, {&zero, &full, &full, 0}, {&full, &zero, &full, 0},
                 {&full, &full, &full, 255}, {&full, &half, &full, 128}, {&half, &full, &half, 128}};
    for (const Case &c : cases) {
        for (bool vector : {true, false}) {
            auto bgr = in;
            (vector ? blendNetOutput : blendNetOutputRef)(c.alpha->data(), c.soften->data(), c.face->data(),
                                                          netOut.data(), bgr.data(), pixels);
            for (int i = 0; i < 3 * pixels; ++i) {
                const int expected = c.w == 0     ? in[i]
                                     : c.w == 255 ? netOut[i]
                                                  : static_cast<int>(std::lround((128.0 * netOut[i] + 127.0 * in[i]) / 255));
                ASSERT_EQ(bgr[i], expected) << "byte " << i << " weight " << c.w;
            }
        }
    }
    // Hand values at weight 0 and 128: 128 * 255 / 255 = 128; (128 * 1 + 127 * 0) / 255 = 0.502 -> 1,
    // (128 * 0 + 127 * 1) / 255 = 0.498 -> 0.
    std::vector<uint8_t> bgr = {255, 128, 1};
    std::vector<uint8_t> out3 = {9, 9, 9};
    uint8_t z = 0, h = 128;
    blendNetOutputRef(&z, &z, &z, out3.data(), bgr.data(), 1);
    EXPECT_EQ(bgr, (std::vector<uint8_t>{255, 128, 1}));
    std::vector<uint8_t> up = {0, 0, 0}, down = {1, 1, 1}, one = {1, 1, 1}, nil = {0, 0, 0};
    blendNetOutputRef(&h, &h, &h, one.data(), up.data(), 1);
    blendNetOutputRef(&h, &h, &h, nil.data(), down.data(), 1);
    EXPECT_EQ(up, (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(down, (std::vector<uint8_t>{0, 0, 0}));
}

// Every weight against every input byte, with the network output equal to the input and
// with it at the far end: the vector steps give the reference's bytes, and an output equal
// to the input changes nothing whatever the weight.
TEST(BlendNetOutput, EveryWeightAndByteMatchTheReference)
{
    constexpr int kPixels = 256;
    std::vector<uint8_t> in(3 * kPixels), far(3 * kPixels), w(kPixels), full(kPixels, 255);
    for (int i = 0; i < 3 * kPixels; ++i) {
        in[i] = static_cast<uint8_t>(i / 3);
        far[i] = static_cast<uint8_t>(255 - i / 3);
    }
    for (int weight = 0; weight < 256; ++weight) {
        std::fill(w.begin(), w.end(), static_cast<uint8_t>(weight));
        for (const std::vector<uint8_t> *netOut : {&in, &far}) {
            auto vec = in, ref = in;
            blendNetOutput(w.data(), full.data(), full.data(), netOut->data(), vec.data(), kPixels);
            blendNetOutputRef(w.data(), full.data(), full.data(), netOut->data(), ref.data(), kPixels);
            ASSERT_EQ(vec, ref) << "weight " << weight;
            if (netOut == &in) {
                ASSERT_EQ(vec, in) << "weight " << weight;
            }
        }
    }
}

// Mask of a whole crop: the planes P0..P6 of the scratch, P6 returned.
class SoftenMaskTest : public ::testing::Test {
protected:
    static constexpr int n = 64;
    std::vector<uint8_t> planes = std::vector<uint8_t>(kSoftenPlanes * planeBytes(n));
    std::vector<int32_t> integral = std::vector<int32_t>((n + 1) * (n + 1));
};

TEST_F(SoftenMaskTest, LevelZeroGivesZeroAndFlatFullLevelGives255)
{
    std::mt19937 rng(3);
    const auto textured = randomBytes(n * n, rng);
    const uint8_t *mask = buildSoftenMask(textured.data(), n, 0, planes.data(), integral.data());
    EXPECT_EQ(mask, planes.data() + 6 * planeBytes(n));
    for (int i = 0; i < n * n; ++i) ASSERT_EQ(mask[i], 0) << i;

    const std::vector<uint8_t> flat(n * n, 140);
    mask = buildSoftenMask(flat.data(), n, 100, planes.data(), integral.data());
    for (int i = 0; i < n * n; ++i) {
        ASSERT_EQ(planes[2 * planeBytes(n) + i], 0) << "edge plane " << i;
        ASSERT_EQ(mask[i], 255) << i;
    }
    mask = buildSoftenMask(flat.data(), n, 50, planes.data(), integral.data());
    for (int i = 0; i < n * n; ++i) ASSERT_EQ(mask[i], 127) << i;
}

// A dark spot on flat skin lowers the strength around it, down to no less than the floor
// of 80 at full level, while the skin away from it keeps 255.
TEST_F(SoftenMaskTest, StructureLowersTheMaskLocally)
{
    std::vector<uint8_t> crop(n * n, 150);
    for (int y = 30; y < 34; ++y)
        for (int x = 30; x < 34; ++x) crop[y * n + x] = 40;
    const uint8_t *mask = buildSoftenMask(crop.data(), n, 100, planes.data(), integral.data());
    EXPECT_LT(mask[32 * n + 32], 160);
    EXPECT_GE(mask[32 * n + 32], 80);
    EXPECT_EQ(mask[5 * n + 5], 255);
    EXPECT_EQ(mask[60 * n + 60], 255);
}

// Bands of rows, each built with scratch of just the documented size, tile to the bytes of
// the whole mask: at band edges next to the crop's edges, one row from an edge, and within
// the reach of the box means of each other.
TEST(SoftenMaskRows, BandsTileToTheWholeMask)
{
    std::mt19937 rng(9);
    for (int n : {192, 256}) {
        // Smooth skin with spots and a stretch of noise, so that the mask takes many values.
        std::vector<uint8_t> crop(n * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) crop[y * n + x] = static_cast<uint8_t>(120 + (x + 2 * y) / 8);
        const auto noise = randomBytes(n * 40, rng, 60, 200);
        std::copy(noise.begin(), noise.end(), crop.begin() + n * (n / 2 - 20));
        for (int k = 0; k < 30; ++k) crop[(rng() % n) * n + rng() % n] = 30;
        const std::vector<std::vector<int>> splits = {
            {0, n}, {0, n / 2, n}, {0, 1, n - 1, n}, {0, 11, 12, 23, n - 12, n}, {0, 2, 5, 100, 150, n}};
        for (int level : {30, 100}) {
            std::vector<uint8_t> planes(kSoftenPlanes * planeBytes(n));
            std::vector<int32_t> integral((n + 1) * (n + 1));
            const uint8_t *whole = buildSoftenMask(crop.data(), n, level, planes.data(), integral.data());
            const std::vector<uint8_t> expected(whole, whole + n * n);
            for (const std::vector<int> &edges : splits) {
                std::vector<uint8_t> mask(n * n, 7);
                for (size_t b = 0; b + 1 < edges.size(); ++b) {
                    const int rows = std::min(n, edges[b + 1] - edges[b] + 2 * kSoftenMaskReach);
                    std::vector<uint8_t> bandPlanes(kSoftenPlanes * n * rows);
                    std::vector<int32_t> bandIntegral((n + 1) * (rows + 1));
                    buildSoftenMaskRows(crop.data(), n, level, edges[b], edges[b + 1], bandPlanes.data(),
                                        bandIntegral.data(), mask.data());
                }
                EXPECT_TRUE(mask == expected) << "n " << n << ", level " << level << ", " << edges.size() - 1
                                              << " bands from row " << edges[1];
            }
        }
    }
}

}  // namespace
}  // namespace zelto
