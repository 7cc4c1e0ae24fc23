/*
 * Folds byte tests into one mark per block; with n = 0 no mark is written and the result is false.
 */
#include "output/change_marks.h"

namespace zelto {

bool markChangedBlocksRef(const uint8_t *a, const uint8_t *b, const uint8_t *weight, uint8_t *marks, int32_t n)
{
    bool any = false;
    for (int32_t block = 0; block * kMarkBlock < n; ++block) {
        bool changed = false;
        // With n = 20, block 2 covers bytes 16 to 19.
        for (int32_t x = block * kMarkBlock; x < n && x < (block + 1) * kMarkBlock; ++x) {
            changed = changed || a[x] != b[x] || (weight != nullptr && weight[x] < kWholeDetailWeight);
        }
        marks[block] = changed ? 0xFF : 0;
        any = any || changed;
    }
    return any;
}

}  // namespace zelto
