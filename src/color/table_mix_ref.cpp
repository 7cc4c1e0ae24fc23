// Scalar reference of the table mix.
#include "color/table_mix.h"

namespace zelto {

void mixTablesRef(const uint8_t *a, const uint8_t *b, int32_t weight, uint8_t *out, size_t bytes)
{
    const uint32_t wb = static_cast<uint32_t>(weight);
    const uint32_t wa = 256 - wb;
    for (size_t n = 0; n < bytes; ++n) {
        out[n] = static_cast<uint8_t>((wa * a[n] + wb * b[n]) >> 8);
    }
}

}  // namespace zelto
