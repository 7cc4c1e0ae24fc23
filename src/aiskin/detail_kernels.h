// Per-pixel kernels of the detail restoration: where the retouch changed the face little, the
// fine detail that the round trip through the network size lost is added back.
#pragma once

#include <cstdint>

namespace zelto {

// Raw detail weight of a w x h area:
//   out[y * w + x] = min(top, max(0, 166 - 32 * |before - after|)),
// each input read with its own row stride; top (at most 166) is the weight where the retouch
// changed nothing, 128 giving the detail back exactly. 16 pixels per step with saturating bytes.
void rawDetailWeight(const uint8_t *before, int32_t beforeStride, const uint8_t *after,
                     int32_t afterStride, uint8_t *out, int32_t w, int32_t h, uint8_t top);

// One row of the add-back: o[x] = clamp(o[x] + q(t[x] * (u[x] - l[x])), 0, 255), q dividing by
// 128 and rounding halves away from zero, the same in every column: q(-p) = -q(p), so detail
// of either sign comes back alike and adds no bias.
void addBackDetailRow(const uint8_t *u, const uint8_t *l, const uint8_t *t, uint8_t *o, int32_t count);

// out[x] = |a[x] - b[x]|.
void absDifference(const uint8_t *a, const uint8_t *b, uint8_t *out, int32_t count);

// Texture (local mean of |luma - its 3 x 3 mean|) up to which the crop counts as plain skin,
// and the boost above the base that each level of texture beyond it earns, up to top.
constexpr int kPlainTexture = 1;
constexpr int kBoostPerTexture = 48;

// Caps the weight by how the retouch changed the crop's local texture, so that the detail it
// could not see at the crop's size is softened alike, and only structure (eyes, brows, lips)
// earns the boost above the base:
//   weight[x] = min(weight[x], top, (base + boost) * (after[x] + 1) / (before[x] + 1)),
//   boost = min(top - base, max(0, before[x] - kPlainTexture) * kBoostPerTexture),
// the quotient rounded toward zero, base at most top and at most 128; before and after are the
// crop's local texture before and after the retouch. The boost follows the same ratio: noise
// that the retouch took out of the skin earns none.
void limitDetailWeight(uint8_t *weight, const uint8_t *before, const uint8_t *after, uint8_t base, uint8_t top,
                       int32_t count);

// Scalar references, element by element from the formulas; same bytes as the above.
void absDifferenceRef(const uint8_t *a, const uint8_t *b, uint8_t *out, int32_t count);
void limitDetailWeightRef(uint8_t *weight, const uint8_t *before, const uint8_t *after, uint8_t base, uint8_t top,
                          int32_t count);
void rawDetailWeightRef(const uint8_t *before, int32_t beforeStride, const uint8_t *after,
                        int32_t afterStride, uint8_t *out, int32_t w, int32_t h, uint8_t top);
void addBackDetailRowRef(const uint8_t *u, const uint8_t *l, const uint8_t *t, uint8_t *o, int32_t count);

}  // namespace zelto
