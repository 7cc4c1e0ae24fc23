#include "aiskin/soften_mask.h"

#include <algorithm>

#include "aiskin/soften_kernels.h"
#include "image/integral.h"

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

uint8_t *buildSoftenMask(const uint8_t *luma, int32_t n, int32_t softenLevel, uint8_t *planes,
                         int32_t *integral)
{
    uint8_t *p[kSoftenPlanes];
    for (int i = 0; i < kSoftenPlanes; ++i) {
        p[i] = planes + i * planeBytes(n);
    }
    uint8_t table[256];
    buildEdgeTable(table);
    // The difference of the 9 x 9 and 3 x 3 means marks spots and edges.
    buildIntegral(luma, n, n, integral, n + 1);
    boxMean(p[1], n, n, 1, integral);
    boxMean(p[0], n, n, 4, integral);
    edgeLookup(p[0], p[1], table, p[2], n * n);
    buildIntegral(p[2], n, n, integral, n + 1);
    boxMean(p[3], n, n, 3, integral);
    softenStrength(p[3], p[2], levelScale(softenLevel), p[4], n * n);
    buildIntegral(p[4], n, n, integral, n + 1);
    boxMean(p[6], n, n, 4, integral);
    return p[6];
}

}  // namespace zelto
