// The columns of a finish row that the vector steps leave: the upscaled rows written in small
// pieces on the stack, then the reference formula. In scalar builds, whole rows.
#include <algorithm>

#include "output/add_back.h"

namespace zelto {

void addBackUpscaledTail(const RowUpscale &u1, const RowUpscale &u2, const FinishRow &row, int32_t from, int32_t n)
{
    constexpr int32_t kChunk = 64;
    uint8_t a[kChunk], b[kChunk];
    for (int32_t x = from; x < n; x += kChunk) {
        const int32_t end = std::min(n, x + kChunk);
        u1.writeRow(x, end, row.wy1, a);
        u2.writeRow(x, end, row.wy2, b);
        addBackRowRef(row.s + x, a, b, row.weight != nullptr ? row.weight + x : nullptr, row.out + x, end - x);
    }
}

}  // namespace zelto
