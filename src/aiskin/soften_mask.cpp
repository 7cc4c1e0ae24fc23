#include "aiskin/soften_mask.h"

#include <algorithm>

#include "aiskin/box_means.h"
#include "aiskin/soften_kernels.h"

namespace zelto {

void buildEdgeTable(uint8_t table[256])
{
    for (uint32_t v = 0; v < 256; ++v) {
        table[v] = static_cast<uint8_t>(std::min(255u, 255u * v * v / (v * v + 7u)));
    }
}

void buildContrastCurve(uint8_t table[256])
{
    buildEdgeTable(table);
    table[255] = 0;
}

int32_t levelScale(int32_t level)
{
    const double scaled = std::min(level * 1.28, 128.0);
    return scaled < 0.0 ? 0 : static_cast<int32_t>(scaled);
}

namespace {

// Around the features the network's output still passes at 80 / 255 of the level's weight.
constexpr uint8_t kFeatureFloor = 80;

// The box means' scratch is the integral buffer, (w + 1) x (h + 1) values, which holds it but
// for planes a few pixels wide on Arm, which take `small`.
int32_t *boxScratch(int32_t *integral, int32_t w, int32_t h, int32_t *small)
{
    return static_cast<int64_t>(w + 1) * (h + 1) >= boxScratchCount(w, h) ? integral : small;
}

constexpr int32_t kNarrowPlane = 8;

// The mask of a w x h luma plane into P6, with planes of w x h bytes.
uint8_t *softenMaskOf(const uint8_t *luma, int32_t w, int32_t h, int32_t softenLevel, uint8_t *planes,
                      int32_t *integral)
{
    uint8_t *p[kSoftenPlanes];
    for (int i = 0; i < kSoftenPlanes; ++i) {
        p[i] = planes + i * w * h;
    }
    int32_t small[boxScratchCount(kNarrowPlane, kNarrowPlane)];
    int32_t *sums = boxScratch(integral, w, h, small);
    uint8_t table[256];
    buildEdgeTable(table);
    // The difference of the 9 x 9 and 3 x 3 means marks spots and edges.
    boxMeansOf(luma, w, h, 1, p[1], 4, p[0], sums);
    edgeLookup(p[0], p[1], table, p[2], w * h);
    boxMeanOf(p[2], w, h, 3, p[3], sums);
    softenStrength(p[3], p[2], levelScale(softenLevel), kFeatureFloor, p[4], w * h);
    boxMeanOf(p[4], w, h, 4, p[6], sums);
    return p[6];
}

}  // namespace

uint8_t *buildSoftenMask(const uint8_t *luma, int32_t n, int32_t softenLevel, uint8_t *planes,
                         int32_t *integral)
{
    return softenMaskOf(luma, n, n, softenLevel, planes, integral);
}

void buildSoftenMaskRows(const uint8_t *luma, int32_t n, int32_t softenLevel, int32_t firstRow, int32_t endRow,
                         uint8_t *planes, int32_t *integral, uint8_t *mask)
{
    // Rows further than the reach from an edge of the worked rows see the same windows as
    // in the whole crop; the crop's own edges clip alike in both.
    const int32_t top = std::max(0, firstRow - kSoftenMaskReach);
    const int32_t bottom = std::min(n, endRow + kSoftenMaskReach);
    const uint8_t *rows = softenMaskOf(luma + top * n, n, bottom - top, softenLevel, planes, integral);
    std::copy(rows + (firstRow - top) * n, rows + (endRow - top) * n, mask + firstRow * n);
}

}  // namespace zelto
