// The soften-strength mask of one face crop: high on flat skin, low on edges and fine
// structure, scaled by the soften level. Built from box means of the crop's luma.
#pragma once

#include <cstdint>

namespace zelto {

// Bytes of one plane of the mask's scratch for a crop of side n; seven planes are used.
constexpr int32_t planeBytes(int32_t n) { return n * n; }
constexpr int32_t kSoftenPlanes = 7;

// Edge table: entry v = min(255, 255 v^2 / (v^2 + 7)); 0, 31, 92, 143 for 0 to 3, 254 from 43 up.
void buildEdgeTable(uint8_t table[256]);

// Contrast curve of the guided soften: the edge table with entry 255 set to 0.
void buildContrastCurve(uint8_t table[256]);

// Scale 0..128 of a level: floor(min(level * 1.28, 128)), 0 for negative levels.
int32_t levelScale(int32_t level);

// Rows of the chain of box means (radii 4, then 3, then 4) that a mask row depends on, above
// and below it.
constexpr int32_t kSoftenMaskReach = 11;

// Builds the mask of the n x n luma (rows n apart) into scratch planes P0..P6 of
// planes (7 n^2 bytes) with the integral buffer ((n + 1)^2 sums); returns P6, the mask.
uint8_t *buildSoftenMask(const uint8_t *luma, int32_t n, int32_t softenLevel, uint8_t *planes,
                         int32_t *integral);

// Rows [firstRow, endRow) of the same mask into those rows of mask (rows n apart), worked
// out from the luma rows within kSoftenMaskReach of them: bands that tile the crop give the
// bytes of buildSoftenMask, and two threads may build two bands with scratch of their own,
// planes of kSoftenPlanes n x min(n, rows + 2 kSoftenMaskReach) bytes and an integral of
// (n + 1) x (that height + 1) sums.
void buildSoftenMaskRows(const uint8_t *luma, int32_t n, int32_t softenLevel, int32_t firstRow, int32_t endRow,
                         uint8_t *planes, int32_t *integral, uint8_t *mask);

}  // namespace zelto
