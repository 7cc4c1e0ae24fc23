// The built-in weight maps: plateau bounds, samples every 16 pixels along the middle row and
// column, left-right symmetry, and the values along the border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "aiskin/weight_maps.h"

namespace zelto {
namespace {

// Checks two built-in square byte maps, sides 256 and 192, against stored numbers. mapCases()
// supplies one record per map, and the parameterised fixture runs each test once per record,
// reading pixels row by row as map[y * n + x]. The tests only read the maps and share no state, so
// their order does not matter. The plateau bounds are inclusive and serve two tests: where the
// value 255 begins and ends, and which border columns hold one constant value.
struct MapCase {
    const char *name;
    const uint8_t *map;
    int n;
    int plateauCol0, plateauCol1, plateauRow0, plateauRow1;
    std::vector<int> middleRow;     // columns 0, 16, 32, ...
    std::vector<int> middleColumn;  // rows 0, 16, 32, ...
};

std::vector<MapCase> mapCases()
{
    return {
        {"256", kWeightMap256, 256, 54, 201, 52, 196,
         {6, 69, 193, 251, 255, 255, 255, 255, 255, 255, 255, 255, 255, 250, 186, 62},
         {11, 83, 205, 253, 255, 255, 255, 255, 255, 255, 255, 255, 255, 217, 115, 39}},
        {"192", kWeightMap192, 192, 40, 151, 39, 147,
         {6, 111, 242, 255, 255, 255, 255, 255, 255, 255, 238, 101},
         {11, 128, 247, 255, 255, 255, 255, 255, 255, 255, 183, 59}},
    };
}

class WeightMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(WeightMapTest, SamplesAlongTheMiddleRowAndColumn)
{
    const MapCase &c = GetParam();
    const int mid = c.n / 2;
    // The loop indexes both lists up to n / 16, so a short row list must stop the test here: 16
    // entries for side 256, 12 for side 192.
    ASSERT_EQ(static_cast<int>(c.middleRow.size()), c.n / 16);
    for (int i = 0; i < c.n / 16; ++i) {
        EXPECT_EQ(c.map[mid * c.n + 16 * i], c.middleRow[i]) << "column " << 16 * i;
        EXPECT_EQ(c.map[16 * i * c.n + mid], c.middleColumn[i]) << "row " << 16 * i;
    }
}

TEST_P(WeightMapTest, PlateauBounds)
{
    const MapCase &c = GetParam();
    const int mid = c.n / 2;
    for (int x = 0; x < c.n; ++x) {
        const bool inside = x >= c.plateauCol0 && x <= c.plateauCol1;
        // Comparing two booleans checks both directions: a 255 outside the bounds fails just as a
        // smaller value inside does.
        EXPECT_EQ(c.map[mid * c.n + x] == 255, inside) << "column " << x;
    }
    for (int y = 0; y < c.n; ++y) {
        const bool inside = y >= c.plateauRow0 && y <= c.plateauRow1;
        EXPECT_EQ(c.map[y * c.n + mid] == 255, inside) << "row " << y;
    }
}

TEST_P(WeightMapTest, MirrorSymmetricLeftRightOnly)
{
    const MapCase &c = GetParam();
    // Half of each row is enough, since x pairs with n - 1 - x: at side 256, column 54 pairs with
    // 201, the two plateau ends.
    for (int y = 0; y < c.n; ++y)
        for (int x = 0; x < c.n / 2; ++x)
            ASSERT_EQ(c.map[y * c.n + x], c.map[y * c.n + c.n - 1 - x]) << "row " << y << " column " << x;
    EXPECT_NE(c.map[c.n + c.n / 2], c.map[(c.n - 2) * c.n + c.n / 2]) << "top and bottom differ";
}

TEST_P(WeightMapTest, BorderValues)
{
    const MapCase &c = GetParam();
    const uint8_t *last = c.map + (c.n - 1) * c.n;
    for (int x = c.plateauCol0; x <= c.plateauCol1; ++x) {
        EXPECT_EQ(c.map[x], 11) << "first row, column " << x;
        EXPECT_EQ(last[x], 9) << "last row, column " << x;
    }
    for (int y = 0; y < c.n; ++y) {
        EXPECT_LE(c.map[y * c.n], 7) << "left edge, row " << y;
        EXPECT_LE(c.map[y * c.n + c.n - 1], 7) << "right edge, row " << y;
    }
    EXPECT_EQ(c.map[0], 0);
    EXPECT_EQ(c.map[c.n - 1], 0);
    EXPECT_EQ(last[0], 1);
    EXPECT_EQ(last[c.n - 1], 1);
}

// The suffix must be unique and alphanumeric for GoogleTest, hence side256 and side192.
INSTANTIATE_TEST_SUITE_P(BothModels, WeightMapTest, ::testing::ValuesIn(mapCases()),
                         [](const ::testing::TestParamInfo<MapCase> &info) { return std::string("side") + info.param.name; });

}  // namespace
}  // namespace zelto
