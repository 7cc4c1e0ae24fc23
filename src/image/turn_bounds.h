// Argument checks shared by the scalar and vector turns: the turns treat planes as tightly
// packed, so a destination must hold as many bytes as the source plane it receives.
#pragma once

#include <cstdint>

#include "zelto_glimra.h"

namespace zelto {

inline bool isQuarterAngle(int angle) { return angle == 90 || angle == -90; }

// Plane 0 of src (width x height bytes) fits into plane 0 of dst.
inline bool lumaTurnFits(const Image *dst, const Image *src)
{
    return dst != nullptr && src != nullptr && dst->data[0] != nullptr && src->data[0] != nullptr &&
           src->width > 0 && src->height > 0 && dst->width > 0 && dst->height > 0 &&
           int64_t{dst->width} * dst->height >= int64_t{src->width} * src->height;
}

// The (width / 2) x (height / 2) chroma pairs of src, turned, fit into plane 1 of dst, whose
// rows are dst->width bytes long.
inline bool chromaQuarterTurnFits(const Image *dst, const Image *src)
{
    return dst->data[1] != nullptr && src->data[1] != nullptr &&
           int64_t{dst->width} * (dst->height / 2) >= int64_t{src->height} * (src->width / 2);
}

}  // namespace zelto
