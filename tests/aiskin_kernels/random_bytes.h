// Random planes for the kernel tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace zelto {

inline std::vector<uint8_t> randomBytes(size_t n, std::mt19937 &rng, int lo = 0, int hi = 255)
{
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<uint8_t> v(n);
    for (auto &b : v) b = static_cast<uint8_t>(d(rng));
    return v;
}

}  // namespace zelto
