// Mix of two byte tables with an 8-bit weight: out = ((256 - weight) a + weight b) >> 8 for
// every byte, weight 0 to 256 (0 gives a, 256 gives b). The colour tables are mixed this way,
// all four bytes of every entry alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelto {

// 16 bytes per step in 16-bit lanes, the last bytes through the reference; same bytes as
// mixTablesRef.
void mixTables(const uint8_t *a, const uint8_t *b, int32_t weight, uint8_t *out, size_t bytes);

// Scalar reference, byte by byte from the formula.
void mixTablesRef(const uint8_t *a, const uint8_t *b, int32_t weight, uint8_t *out, size_t bytes);

}  // namespace zelto
