#include "image/resize_taps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zelto::resize_taps {
namespace {

using resize_rows::ColumnTaps;

float samplePos(int srcSize, int dstSize, int i)
{
    return static_cast<float>(srcSize) / static_cast<float>(dstSize) * (static_cast<float>(i) + 0.5f);
}

// Ends the vector range at the first column whose taps cannot load as one unit of
// 2 step bytes from x0, rounded down to a multiple of `group` columns.
void findVectorEnd(ColumnTaps &taps, int columns, int rowBytes, int step, int group)
{
    int end = 0;
    while (end < columns && taps.x0[end] + 2 * step <= rowBytes &&
           (taps.x1[end] == taps.x0[end] || taps.x1[end] == taps.x0[end] + step)) {
        ++end;
    }
    taps.vectorEnd = end - end % group;
}

void setTap(ColumnTaps &taps, int i, int x0, int x1, int w)
{
    taps.x0[i] = static_cast<uint16_t>(x0);
    taps.x1[i] = static_cast<uint16_t>(x1);
    taps.w[i] = static_cast<uint16_t>(x1 == x0 ? 0 : w);
}

// The start of a group's 16 source bytes: its first left tap, moved left near the row's end
// so that the bytes stay inside the row.
int groupStart(int firstTap, int rowBytes) { return std::max(0, std::min(firstTap, rowBytes - 16)); }

// Table groups from the left while every tap of 8 columns lies within the group's 16 bytes,
// and those bytes lie inside the source row.
void findTableGroups(ColumnTaps &taps, int rowBytes)
{
    int g = 0;
    for (; 8 * (g + 1) <= taps.vectorEnd; ++g) {
        const int base = groupStart(taps.x0[8 * g], rowBytes);
        if (base + 16 > rowBytes || taps.x1[8 * g + 7] - base > 15) {
            break;
        }
        taps.groupBase[g] = static_cast<uint16_t>(base);
        for (int k = 0; k < 8; ++k) {
            taps.tableIndex[16 * g + k] = static_cast<uint8_t>(taps.x0[8 * g + k] - base);
            taps.tableIndex[16 * g + 8 + k] = static_cast<uint8_t>(taps.x1[8 * g + k] - base);
        }
    }
    taps.tableEnd = 8 * g;
}

// Chroma table groups of 4 pairs: both bytes of the left and right pairs of each within the
// group's 16 bytes.
void findChromaTableGroups(ColumnTaps &taps, int rowBytes)
{
    int g = 0;
    for (; 4 * (g + 1) <= taps.vectorEnd; ++g) {
        const int base = groupStart(taps.x0[4 * g], rowBytes);
        if (base + 16 > rowBytes || taps.x1[4 * g + 3] + 1 - base > 15) {
            break;
        }
        taps.groupBase[g] = static_cast<uint16_t>(base);
        uint8_t *index = taps.tableIndex + 32 * g;
        for (int k = 0; k < 4; ++k) {
            for (int byte = 0; byte < 2; ++byte) {
                index[4 * k + 2 * byte] = static_cast<uint8_t>(taps.x0[4 * g + k] + byte - base);
                index[16 + 4 * k + 2 * byte] = static_cast<uint8_t>(taps.x1[4 * g + k] + byte - base);
                index[4 * k + 2 * byte + 1] = 0xFF;
                index[16 + 4 * k + 2 * byte + 1] = 0xFF;
            }
        }
    }
    taps.tableEnd = 4 * g;
}

}  // namespace

RowTap lumaRowTap(int srcRows, int dstRows, int j)
{
    const float p = samplePos(srcRows, dstRows, j);
    RowTap t;
    t.y0 = static_cast<int>(std::max(0.0f, p - 0.5f));
    t.y1 = static_cast<int>(std::min(static_cast<float>(srcRows - 1), std::max(0.0f, p + 0.5f)));
    t.w = static_cast<int>(std::fabs(p - 0.5f - static_cast<float>(t.y0)) * 256.0f);
    return t;
}

RowTap chromaRowTap(int srcRows, int dstRows, int j)
{
    const float p = samplePos(srcRows, dstRows, j);
    RowTap t;
    t.y0 = std::min(static_cast<int>(p - 0.5f), srcRows - 1);
    t.y1 = std::min(static_cast<int>(p + 0.5f), srcRows - 1);
    t.w = static_cast<int>(std::fabs(p - 0.5f - static_cast<float>(t.y0)) * 256.0f);
    return t;
}

void buildLumaColumns(ColumnTaps &taps, int srcWidth, int dstWidth)
{
    for (int i = 0; i < dstWidth; ++i) {
        const float p = samplePos(srcWidth, dstWidth, i);
        const int x0 = static_cast<int>(std::max(0.0f, p - 0.5f));
        const int x1 = static_cast<int>(std::min(static_cast<float>(srcWidth - 1), std::max(0.0f, p + 0.5f)));
        setTap(taps, i, x0, x1, static_cast<int>(std::fabs(p - 0.5f - static_cast<float>(x0)) * 256.0f));
    }
    findVectorEnd(taps, dstWidth, srcWidth, 1, 8);
    findTableGroups(taps, srcWidth);
}

void buildChromaColumns(ColumnTaps &taps, int srcWidth, int pairs)
{
    const int lastPair = (srcWidth - 2) & ~1;
    for (int i = 0; i < pairs; ++i) {
        const float p = samplePos(srcWidth / 2, pairs, i);
        const int x0 = 2 * std::max(0, static_cast<int>(p - 0.5f));
        const int x1 = std::min(lastPair, 2 * static_cast<int>(p + 0.5f));
        setTap(taps, i, x0, x1, static_cast<int>(std::fabs(p - 0.5f - static_cast<float>(x0 / 2)) * 256.0f));
    }
    findVectorEnd(taps, pairs, 2 * (srcWidth / 2), 2, 4);
    findChromaTableGroups(taps, 2 * (srcWidth / 2));
}

}  // namespace zelto::resize_taps
