// The built-in colour tables: their anchor entries, black, the fourth byte, and a shape with
// no folds or jumps between neighbouring nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "color/builtin_tables.h"

namespace zelto {
namespace {

using Bgr = std::array<int, 3>;

// Node colour (a multiple of 16, 256 for the last node) to the table's entry.
Bgr entryAt(const uint8_t *table, Bgr colour)
{
    // The first channel moves slowest: a step of 16 in it skips 289 entries, in the second 17 and
    // in the third 1, with 4 bytes to an entry. {128, 144, 192} gives 289 * 8 + 17 * 9 + 12 =
    // 2477, byte 9908. A colour between nodes would be rounded down to the lower one.
    const size_t at = 4 * (289 * (colour[0] / 16) + 17 * (colour[1] / 16) + colour[2] / 16);
    return {table[at], table[at + 1], table[at + 2]};
}

// in is a node colour for entryAt and out the entry stored there, both as B, G, R.
struct Anchor {
    const char *table;
    const uint8_t *data;
    Bgr in;
    Bgr out;
};

// These numbers pin the table data itself, so a deliberate change to a table has to be repeated
// here. {256, 256, 256} is the last entry.
const Anchor kAnchors[] = {
    {"identity", kIdentityTable, {128, 128, 128}, {128, 128, 128}},
    {"white", kSkinWhiteTable, {128, 128, 128}, {139, 139, 139}},
    {"white", kSkinWhiteTable, {128, 144, 192}, {143, 160, 197}},
    {"white", kSkinWhiteTable, {64, 96, 160}, {77, 107, 166}},
    {"white", kSkinWhiteTable, {256, 256, 256}, {255, 255, 255}},
    {"lower", kSkinColorLowerTable, {128, 128, 128}, {132, 124, 122}},
    {"lower", kSkinColorLowerTable, {128, 144, 192}, {132, 144, 186}},
    {"lower", kSkinColorLowerTable, {96, 128, 176}, {99, 129, 171}},
    {"lower", kSkinColorLowerTable, {256, 256, 256}, {255, 247, 243}},
    {"upper", kSkinColorUpperTable, {128, 128, 128}, {128, 127, 131}},
    {"upper", kSkinColorUpperTable, {128, 144, 192}, {124, 140, 199}},
    {"upper", kSkinColorUpperTable, {96, 128, 176}, {95, 126, 185}},
    {"upper", kSkinColorUpperTable, {256, 256, 256}, {255, 255, 255}},
};

TEST(BuiltinTables, AnchorEntries)
{
    for (const Anchor &a : kAnchors) {
        EXPECT_EQ(entryAt(a.data, a.in), a.out) << a.table << " at " << a.in[0] << "," << a.in[1] << "," << a.in[2];
    }
}

struct Named {
    const char *name;
    const uint8_t *data;
};
const Named kTables[] = {{"identity", kIdentityTable},
                         {"white", kSkinWhiteTable},
                         {"lower", kSkinColorLowerTable},
                         {"upper", kSkinColorUpperTable}};

TEST(BuiltinTables, IdentityIsSixteenTimesTheNodeCappedAt255)
{
    for (int i = 0; i < 17; ++i) {
        for (int j = 0; j < 17; ++j) {
            for (int k = 0; k < 17; ++k) {
                // The last node would be 256, which does not fit in a byte, so it holds 255 and
                // the final step is 15 instead of 16.
                const Bgr expected = {std::min(16 * i, 255), std::min(16 * j, 255), std::min(16 * k, 255)};
                ASSERT_EQ(entryAt(kIdentityTable, {16 * i, 16 * j, 16 * k}), expected) << i << "," << j << "," << k;
            }
        }
    }
}

TEST(BuiltinTables, BlackStaysBlackAndTheFourthByteIs255)
{
    for (const Named &t : kTables) {
        EXPECT_EQ(entryAt(t.data, {0, 0, 0}), (Bgr{0, 0, 0})) << t.name;
        // Faults are counted and checked once per table, so a bad table gives one failure with a
        // total and not thousands of lines.
        int notOpaque = 0;
        for (size_t e = 0; e < kColorTableBytes / 4; ++e) {
            notOpaque += t.data[4 * e + 3] != 255;
        }
        EXPECT_EQ(notOpaque, 0) << t.name;
    }
}

// Along each input axis the output channel of that axis never falls, and no output channel
// moves by more than 24 levels between neighbouring nodes (the identity moves by 16).
TEST(BuiltinTables, SmoothAndWithoutFolds)
{
    for (const Named &t : kTables) {
        int folds = 0, jumps = 0;
        for (int axis = 0; axis < 3; ++axis) {
            for (int i = 0; i < 17; ++i) {
                for (int j = 0; j < 17; ++j) {
                    for (int k = 0; k < 17; ++k) {
                        Bgr here = {16 * i, 16 * j, 16 * k};
                        // The last node has no neighbour on this axis. One step further would run
                        // past the end of the table on axis 0, and on the other two it could land
                        // on an entry of the next row or plane.
                        if (here[axis] == 256) {
                            continue;
                        }
                        Bgr next = here;
                        next[axis] += 16;
                        const Bgr a = entryAt(t.data, here), b = entryAt(t.data, next);
                        // Only the channel that belongs to the axis must not fall; equal
                        // neighbours are allowed, and the other two channels may drop.
                        folds += b[axis] < a[axis];
                        for (int c = 0; c < 3; ++c) {
                            // All three channels count here, in both directions, so one pair of
                            // nodes can add up to 3.
                            jumps += std::abs(b[c] - a[c]) > 24;
                        }
                    }
                }
            }
        }
        EXPECT_EQ(folds, 0) << t.name;
        EXPECT_EQ(jumps, 0) << t.name;
    }
}

}  // namespace
}  // namespace zelto
