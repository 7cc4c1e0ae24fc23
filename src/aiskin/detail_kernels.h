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

// Scalar references, element by element from the formulas; same bytes as the above.
void rawDetailWeightRef(const uint8_t *before, int32_t beforeStride, const uint8_t *after,
                        int32_t afterStride, uint8_t *out, int32_t w, int32_t h, uint8_t top);
void addBackDetailRowRef(const uint8_t *u, const uint8_t *l, const uint8_t *t, uint8_t *o, int32_t count);

}  // namespace zelto
