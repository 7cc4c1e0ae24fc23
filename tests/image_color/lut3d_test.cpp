// Trilinear table lookups: tables whose entries are known functions of the node (so the
// result is known for every input), reads that stay inside the table, and the vector path
// against the scalar reference.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/lut3d.h"
#include "picture_helpers.h"

namespace zelto::test {
namespace {

constexpr size_t kColourTableBytes = 4913 * 4;
constexpr size_t kGreyTableBytes = 4913;

using LutFn = void (*)(const uint8_t *, uint8_t *, const uint8_t *, int32_t, int32_t);

uint8_t nodeValue(int n) { return static_cast<uint8_t>(n == 16 ? 255 : 16 * n); }

// A colour table whose output channel c takes the node of input channel source[c]
// ({0, 1, 2} is the identity table: node n holds 16 n, node 16 holds 255).
GuardedBuffer nodeTable(const int source[3])
{
    GuardedBuffer table(kColourTableBytes + 8);
    for (int i = 0; i < 17; ++i) {
        for (int j = 0; j < 17; ++j) {
            for (int k = 0; k < 17; ++k) {
                const int node[3] = {i, j, k};
                uint8_t *e = table.data() + 4 * (289 * i + 17 * j + k);
                for (int c = 0; c < 3; ++c) {
                    e[c] = nodeValue(node[source[c]]);
                }
                e[3] = 255;
            }
        }
    }
    return table;
}

// Through such a table a value passes unchanged up to 248 and comes out one lower above
// (the last node holds 255 rather than 256).
int throughNodes(int value) { return value <= 248 ? value : value - 1; }

// Every value 0..255 on each channel, the three channels different from one another.
GuardedBuffer rampPicture()
{
    GuardedBuffer px(3 * 256);
    for (int p = 0; p < 256; ++p) {
        px.data()[3 * p] = uint8_t(p);
        px.data()[3 * p + 1] = uint8_t(255 - p);
        px.data()[3 * p + 2] = uint8_t(p * 7);
    }
    return px;
}

struct ChannelMap {
    const char *name;
    int source[3];
};
const ChannelMap kMaps[] = {{"identity", {0, 1, 2}}, {"rotated", {2, 0, 1}}, {"all from G", {1, 1, 1}}};

TEST(Lut3d, TablesOfNodeValuesGiveKnownResults)
{
    const GuardedBuffer src = rampPicture();
    for (const ChannelMap &map : kMaps) {
        SCOPED_TRACE(map.name);
        const GuardedBuffer table = nodeTable(map.source);
        for (LutFn fn : {applyLut3d, applyLut3dRef}) {
            GuardedBuffer dst(src.size());
            fn(src.data(), dst.data(), table.data(), 16, 16);
            ASSERT_TRUE(dst.guardsIntact());
            for (int p = 0; p < 256; ++p) {
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(int(dst.data()[3 * p + c]), throughNodes(src.data()[3 * p + map.source[c]]))
                        << "pixel " << p << " channel " << c;
                }
            }
        }
    }
}

// A grey table that holds the node value of one input axis returns that input channel.
TEST(Lut3dGrey, TableOfOneAxisReturnsThatChannel)
{
    const GuardedBuffer src = rampPicture();
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(testing::Message() << "axis " << axis);
        GuardedBuffer table(kGreyTableBytes);
        for (int i = 0; i < 17; ++i) {
            for (int j = 0; j < 17; ++j) {
                for (int k = 0; k < 17; ++k) {
                    const int node[3] = {i, j, k};
                    table.data()[289 * i + 17 * j + k] = nodeValue(node[axis]);
                }
            }
        }
        for (LutFn fn : {applyLut3dGrey, applyLut3dGreyRef}) {
            GuardedBuffer dst(256);
            fn(src.data(), dst.data(), table.data(), 256, 1);
            ASSERT_TRUE(dst.guardsIntact());
            for (int p = 0; p < 256; ++p) {
                ASSERT_EQ(int(dst.data()[p]), throughNodes(src.data()[3 * p + axis])) << "pixel " << p;
            }
        }
    }
}

// White pixels use the last corners of the table; tables allocated to their exact size let
// a sanitizer catch any read beyond the last entry.
TEST(Lut3d, ReadsStayInsideExactSizeTables)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> colour(kColourTableBytes), grey(kGreyTableBytes);
    for (uint8_t &b : colour) b = uint8_t(rng());
    for (uint8_t &b : grey) b = uint8_t(rng());
    GuardedBuffer src(3 * 32);
    src.fill(255);
    GuardedBuffer dst(src.size()), ref(src.size());
    applyLut3d(src.data(), dst.data(), colour.data(), 32, 1);
    applyLut3dRef(src.data(), ref.data(), colour.data(), 32, 1);
    EXPECT_TRUE(sameBytes(dst, ref));
    GuardedBuffer greyDst(32), greyRef(32);
    applyLut3dGrey(src.data(), greyDst.data(), grey.data(), 32, 1);
    applyLut3dGreyRef(src.data(), greyRef.data(), grey.data(), 32, 1);
    EXPECT_TRUE(sameBytes(greyDst, greyRef));
}

struct Size {
    int32_t width, height;
};
// Pixel counts that are multiples of 16 (what callers pass: 1/8-scale working images),
// and others, whose last pixels take the one-by-one path.
const Size kSizes[] = {{16, 1},   {48, 16},  {144, 240}, {192, 144}, {240, 144}, {512, 384},
                       {1, 1},    {5, 1},    {7, 3},     {17, 17},   {33, 2},    {0, 16},
                       {16, 0},   {-16, 4},  {-4, -4}};

TEST(Lut3d, VectorMatchesReferenceOnRandomTablesAndPictures)
{
    std::mt19937 rng(8);
    const GuardedBuffer colour = randomBuffer(kColourTableBytes + 8, rng);
    const GuardedBuffer grey = randomBuffer(kGreyTableBytes, rng);
    for (const Size &s : kSizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        const size_t n = s.width > 0 && s.height > 0 ? size_t(s.width) * s.height : 0;
        const GuardedBuffer src = randomBuffer(3 * n + 48, rng);  // room behind the pixels
        GuardedBuffer dst = randomBuffer(src.size(), rng);
        GuardedBuffer ref = dst;
        applyLut3d(src.data(), dst.data(), colour.data(), s.width, s.height);
        applyLut3dRef(src.data(), ref.data(), colour.data(), s.width, s.height);
        ASSERT_TRUE(sameBytes(dst, ref));
        // In place gives the same result as out of place.
        GuardedBuffer inPlace = src;
        applyLut3d(inPlace.data(), inPlace.data(), colour.data(), s.width, s.height);
        for (size_t i = 0; i < 3 * n; ++i) {
            ASSERT_EQ(int(inPlace.data()[i]), int(ref.data()[i])) << "in place, byte " << i;
        }
        ASSERT_TRUE(inPlace.guardsIntact());

        GuardedBuffer greyDst = randomBuffer(n + 16, rng);
        GuardedBuffer greyRef = greyDst;
        applyLut3dGrey(src.data(), greyDst.data(), grey.data(), s.width, s.height);
        applyLut3dGreyRef(src.data(), greyRef.data(), grey.data(), s.width, s.height);
        ASSERT_TRUE(sameBytes(greyDst, greyRef));
    }
}

}  // namespace
}  // namespace zelto::test
