// The add-back row kernel: the formula on chosen bytes, and the vector path against the
// scalar reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "output/add_back.h"
#include "support/guarded_buffer.h"

using namespace zelto;
using namespace zelto::test;

namespace {

constexpr int kNoWeight = -1;

struct ByteCase {
    int s, u1, u2, weight;  // weight kNoWeight: unweighted form
    int out;
};

// Worked by hand: d = s - u1, or (s - u1) * k / 16 rounded half away from zero with
// k = (weight + 8) >> 4; out = clamp(u2 + d).
const ByteCase kByteCases[] = {
    {200, 100, 50, kNoWeight, 150},
    {0, 255, 10, kNoWeight, 0},       // clamped below
    {255, 0, 10, kNoWeight, 255},     // clamped above
    {37, 200, 190, 0, 190},           // k = 0: u2 alone
    {100, 50, 60, 7, 60},             // k = 0 up to weight 7
    {100, 50, 60, 8, 63},             // k = 1: 50 / 16 = 3.1 -> 3
    {0, 10, 100, 8, 99},              // k = 1: -10 / 16 = -0.6 -> -1
    {10, 0, 100, 8, 101},             // k = 1: 10 / 16 = 0.6 -> 1, the same size as its negative
    {0, 6, 100, 8, 100},              // k = 1: -6 / 16 = -0.4 -> 0
    {100, 101, 50, 0x80, 49},         // k = 8: -8 / 16 = -0.5 -> -1
    {101, 100, 50, 0x80, 51},         // k = 8: 8 / 16 = 0.5 -> 1
    {0, 3, 100, 0x80, 98},            // k = 8: -1.5 -> -2
    {3, 0, 100, 0x80, 102},           // k = 8: 1.5 -> 2
    {100, 101, 50, 0x77, 50},         // k = 7: -7 / 16 -> 0
    {37, 200, 190, 255, 27},          // k = 16: the whole detail, -163
    {200, 37, 20, 248, 183},          // k = 16 from weight 248: +163
    {0, 255, 250, 0xF0, 11},          // k = 15: -3825 / 16 = -239.06 -> -239
    {255, 0, 10, 0xF0, 249},          // k = 15: 3825 / 16 = 239.06 -> 239
    {255, 0, 200, 0xF0, 255},         // k = 15, clamped above
    {0, 255, 100, 0x80, 0},           // k = 8: -127.5 -> -128, clamped below
};

using Kernel = void (*)(const uint8_t *, const uint8_t *, const uint8_t *, const uint8_t *, uint8_t *, int32_t);

TEST(AddBackRow, WorkedBytesInEveryLane)
{
    constexpr int kLength = 37;  // two vector steps and a tail of 5
    for (Kernel kernel : {&addBackRow, &addBackRowRef}) {
        for (const ByteCase &c : kByteCases) {
            std::vector<uint8_t> s(kLength, static_cast<uint8_t>(c.s)), u1(kLength, static_cast<uint8_t>(c.u1));
            std::vector<uint8_t> u2(kLength, static_cast<uint8_t>(c.u2));
            std::vector<uint8_t> w(kLength, static_cast<uint8_t>(c.weight < 0 ? 0 : c.weight));
            GuardedBuffer out(kLength);
            kernel(s.data(), u1.data(), u2.data(), c.weight < 0 ? nullptr : w.data(), out.data(), kLength);
            for (int x = 0; x < kLength; ++x) {
                ASSERT_EQ(out.data()[x], c.out) << "s " << c.s << " u1 " << c.u1 << " u2 " << c.u2 << " w "
                                                << c.weight << " at " << x
                                                << (kernel == &addBackRowRef ? " (reference)" : "");
            }
            EXPECT_TRUE(out.guardsIntact());
        }
    }
}

TEST(AddBackRow, VectorPathMatchesTheReference)
{
    std::mt19937 rng(7);
    for (int32_t n : {0, 1, 15, 16, 17, 31, 32, 33, 100, 1001}) {
        for (bool weighted : {false, true}) {
            GuardedBuffer s(n), u1(n), u2(n), w(n), expected(n), out(n);
            for (GuardedBuffer *b : {&s, &u1, &u2, &w}) {
                b->fillRandom(rng);
            }
            const uint8_t *weight = weighted ? w.data() : nullptr;
            addBackRowRef(s.data(), u1.data(), u2.data(), weight, expected.data(), n);
            addBackRow(s.data(), u1.data(), u2.data(), weight, out.data(), n);
            ASSERT_EQ(std::vector<uint8_t>(out.data(), out.data() + n),
                      std::vector<uint8_t>(expected.data(), expected.data() + n))
                << "n " << n << " weighted " << weighted;
            EXPECT_TRUE(out.guardsIntact()) << n;

            // In place: the output is the frame itself.
            addBackRow(s.data(), u1.data(), u2.data(), weight, s.data(), n);
            ASSERT_EQ(std::vector<uint8_t>(s.data(), s.data() + n),
                      std::vector<uint8_t>(expected.data(), expected.data() + n))
                << "in place, n " << n << " weighted " << weighted;
            EXPECT_TRUE(s.guardsIntact()) << n;
        }
    }
}

// Every weight against every detail s - u1 from -255 to 255 (rows of 256 frame bytes over
// low-pass bytes at both ends and in the middle), vector steps against the reference; and
// with weights from 248 up and u1 == u2 the frame row comes back unchanged.
TEST(AddBackRow, EveryWeightAndDetailMatchTheReference)
{
    std::vector<uint8_t> s(256), u1(256), u2(256), w(256), expected(256), out(256);
    for (int x = 0; x < 256; ++x) s[x] = static_cast<uint8_t>(x);
    for (int weight = 0; weight < 256; ++weight) {
        std::fill(w.begin(), w.end(), static_cast<uint8_t>(weight));
        for (int low : {0, 1, 127, 128, 254, 255}) {
            std::fill(u1.begin(), u1.end(), static_cast<uint8_t>(low));
            std::fill(u2.begin(), u2.end(), static_cast<uint8_t>(255 - low));
            addBackRowRef(s.data(), u1.data(), u2.data(), w.data(), expected.data(), 256);
            addBackRow(s.data(), u1.data(), u2.data(), w.data(), out.data(), 256);
            ASSERT_EQ(out, expected) << "weight " << weight << " low " << low;
            if (weight >= 248) {
                addBackRow(s.data(), u1.data(), u1.data(), w.data(), out.data(), 256);
                ASSERT_EQ(out, s) << "weight " << weight << " low " << low;
            }
        }
    }
}

}  // namespace
