// Two neighbouring destination rows of a row upscale at once, for the face finish, which
// makes its luma rows in pairs: when both rows blend the same source pair (most rows of an
// upscale by more than 2), one pass over the pair's split form writes both, so the pair is
// loaded once for the two rows.
#pragma once

#include <cstdint>

#include "image/row_upscale.h"

namespace zelto {

// Destination rows y and y + 1 (the upscale's luma plane, y + 1 among its rows), bytes
// [0, width), into rowA and rowB; source row k starts at src + k * stride. The bytes are
// those of select and writeRow, row by row.
void upscaleRowPair(RowUpscale &upscale, const uint8_t *src, int stride, int y, int width, uint8_t *rowA,
                    uint8_t *rowB);

// The same row by row: select and writeRow for y, then for y + 1.
void upscaleRowPairRef(RowUpscale &upscale, const uint8_t *src, int stride, int y, int width, uint8_t *rowA,
                       uint8_t *rowB);

}  // namespace zelto
