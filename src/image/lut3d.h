// Trilinear lookup of packed BGR pixels in a 17 x 17 x 17 table with 4-bit fractions.
//
// Colour table: 4913 entries of 4 bytes (B, G, R, unused); entry (i, j, k) at byte
// 4 * (289 i + 17 j + k), where i is the node on the B axis, j on G and k on R, node n standing
// for the value 16 n. Grey table: the same geometry with 1-byte entries (4913 bytes).
// Neither lookup reads past the table's last entry.
//
// width x height pixels of src are looked up (nothing when either side is below 1); src and
// dst may be the same buffer. The vector path takes 8 (Arm) or 16 (x86) pixels per step for
// colour, 16 for grey; the pixels after the last whole step are done one by one, with the
// same result.
#pragma once

#include <cstdint>

namespace zelto {

// dst receives packed BGR.
void applyLut3d(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height);
// dst receives one byte per pixel.
void applyLut3dGrey(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height);

// Scalar references, pixel by pixel; the functions above give the same bytes.
void applyLut3dRef(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height);
void applyLut3dGreyRef(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height);

}  // namespace zelto
