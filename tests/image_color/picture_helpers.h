// Helpers shared by the colour operation tests: random guarded planes and byte comparisons
// that name the first differing byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "support/guarded_buffer.h"

namespace zelto::test {

inline GuardedBuffer randomBuffer(size_t size, std::mt19937 &rng)
{
    GuardedBuffer buffer(size);
    buffer.fillRandom(rng);
    return buffer;
}

// Same size, same bytes, guards intact on both.
inline ::testing::AssertionResult sameBytes(const GuardedBuffer &actual, const GuardedBuffer &expected)
{
    if (!actual.guardsIntact() || !expected.guardsIntact()) {
        return ::testing::AssertionFailure() << "a guard zone was overwritten";
    }
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "sizes differ: " << actual.size() << " vs " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual.data()[i] != expected.data()[i]) {
            return ::testing::AssertionFailure() << "byte " << i << ": " << int(actual.data()[i]) << " vs "
                                                 << int(expected.data()[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zelto::test
