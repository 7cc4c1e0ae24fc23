// The add-back kernels: the row kernel on chosen bytes and against its scalar reference, and
// the band kernel of the frame finish against the whole-picture upscale and its reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/resize.h"
#include "image/row_upscale.h"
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

namespace {

struct BandCase {
    int32_t smallWidth, smallRows, width, rows;
    bool chroma, weighted, inPlace;
    int32_t from, to;  // columns of the output rows
    int weightLow = 0;  // weights from this to 255
};

const BandCase kBandCases[] = {
    {240, 144, 1920, 1080, false, false, false, 0, 1920},
    {240, 144, 1920, 1080, false, true, true, 0, 1920},
    {240, 144, 1920, 540, true, false, true, 0, 1920},  // chroma: 72 small rows
    {48, 32, 362, 202, false, true, false, 32, 341},     // partial rows, a scalar tail
    {48, 32, 362, 101, true, false, false, 16, 362},
    {16, 16, 30, 20, false, true, true, 0, 30},          // fewer than 8 rows per pair
    {240, 144, 1920, 1080, false, true, false, 0, 1920, 244},  // columns that keep the whole detail
    {32, 8, 128, 100, false, false, true, 0, 128},      // 12 or 13 rows per pair
    {16, 2, 64, 200, false, false, false, 0, 64},       // 100 rows per pair
    {16, 2, 64, 200, false, true, false, 0, 64, 244},
};

using Band = void (*)(const RowUpscale &, const RowUpscale &, const RowUpscale *, const BandRows &, int32_t,
                      int32_t);

std::string describe(const BandCase &c)
{
    return (testing::Message() << c.smallWidth << "x" << c.smallRows << " -> " << c.width << "x" << c.rows
                               << (c.chroma ? " chroma" : " luma") << (c.weighted ? " weighted" : "")
                               << (c.inPlace ? " in place" : "") << " [" << c.from << ", " << c.to << ")")
        .GetString();
}

// The small pictures of a case (NV21 with smallRows chroma rows, or grey), the weight (grey),
// and a frame plane of the output's size.
struct BandPictures {
    explicit BandPictures(const BandCase &c)
        : before(c.smallWidth, c.chroma ? 2 * c.smallRows : c.smallRows, c.smallWidth,
                 c.chroma ? kZEImageFormat_NV21 : kZEImageFormat_GRAY),
          after(c.smallWidth, c.chroma ? 2 * c.smallRows : c.smallRows, c.smallWidth,
                c.chroma ? kZEImageFormat_NV21 : kZEImageFormat_GRAY),
          weight(c.smallWidth, c.smallRows, c.smallWidth, kZEImageFormat_GRAY),
          frame(static_cast<size_t>(c.width) * c.rows)
    {
    }
    uint8_t *small(GuardedImage &image, const BandCase &c) { return c.chroma ? image.plane1.data() : image.plane0.data(); }
    size_t smallBytes(const BandCase &c) const { return static_cast<size_t>(c.smallWidth) * c.smallRows; }

    GuardedImage before, after, weight;
    GuardedBuffer frame;
};

// One plane of a small picture upscaled by the whole-picture resize (resizeGrey, or the
// chroma plane of resizeYuv420).
std::vector<uint8_t> upscaled(GuardedImage &small, const BandCase &c, bool chroma)
{
    GuardedImage big(c.width, chroma ? 2 * c.rows : c.rows, c.width, chroma ? kZEImageFormat_NV21 : kZEImageFormat_GRAY);
    if (chroma) {
        resizeYuv420(&small.image, &big.image);
    } else {
        resizeGrey(&small.image, &big.image, 0, c.rows);
    }
    const uint8_t *p = chroma ? big.plane1.data() : big.plane0.data();
    return std::vector<uint8_t>(p, p + static_cast<size_t>(c.width) * c.rows);
}

// The add-back of every band of the plane over the case's columns, as the frame finish runs it.
std::vector<uint8_t> runBands(Band kernel, const BandCase &c, BandPictures &p)
{
    const size_t frameBytes = p.frame.size();
    GuardedBuffer out(frameBytes), frame(frameBytes);
    std::memcpy(out.data(), p.frame.data(), frameBytes);
    std::memcpy(frame.data(), p.frame.data(), frameBytes);
    const RowUpscale::Plane kind = c.chroma ? RowUpscale::Plane::kChroma : RowUpscale::Plane::kLuma;
    RowUpscale u1, u2, change, uw;
    u1.configure(kind, c.smallWidth, c.smallRows, c.width, c.rows);
    u2.configure(kind, c.smallWidth, c.smallRows, c.width, c.rows);
    change.configure(kind, c.smallWidth, c.smallRows, c.width, c.rows);
    uw.configure(RowUpscale::Plane::kLuma, c.smallWidth, c.smallRows, c.width, c.rows);
    std::vector<int16_t> taps(static_cast<size_t>(kBandTaps) * c.rows);
    for (int32_t y = 0; y < c.rows;) {
        u1.select(p.small(p.before, c), c.smallWidth, y, c.from, c.to);
        u2.select(p.small(p.after, c), c.smallWidth, y, c.from, c.to);
        change.selectChange(p.small(p.before, c), p.small(p.after, c), c.smallWidth, y, c.from, c.to);
        uw.select(p.weight.plane0.data(), c.smallWidth, y, c.from, c.to);
        // The change rows, made from both pictures at once, against the two upscales' rows.
        for (int32_t x = c.from; x < c.to; ++x) {
            EXPECT_EQ(change.changeTop()[x], (u2.top()[x] - u1.top()[x] + 128) >> 8) << "row " << y << " column " << x;
            EXPECT_EQ(change.changeBottom()[x], (u2.bottom()[x] - u1.bottom()[x] + 128) >> 8)
                << "row " << y << " column " << x;
        }
        int32_t count = 0, last[3] = {0, 0, 0};
        for (; y + count < c.rows && u1.usesCurrentPair(y + count); ++count) {
            const RowUpscale *upscales[3] = {&u1, &change, &uw};
            for (int k = 0; k < 3; ++k) {
                const int wy = upscales[k]->weightOf(y + count);
                taps[kBandTaps * count + 2 * k] = static_cast<int16_t>(wy - last[k]);
                taps[kBandTaps * count + 2 * k + 1] = static_cast<int16_t>(128 * wy);
                last[k] = wy;
            }
        }
        uint8_t *o = out.data() + static_cast<size_t>(y) * c.width;
        const BandRows band{c.inPlace ? o : frame.data() + static_cast<size_t>(y) * c.width, c.width, o, c.width,
                            taps.data(), count};
        kernel(u1, change, c.weighted ? &uw : nullptr, band, c.from, c.to);
        y += count;
    }
    EXPECT_TRUE(out.guardsIntact());
    EXPECT_TRUE(frame.guardsIntact());
    return std::vector<uint8_t>(out.data(), out.data() + frameBytes);
}

// The reference row add-back of the whole-picture upscales over the case's columns.
std::vector<uint8_t> wholePictureAddBack(const BandCase &c, BandPictures &p, GuardedImage &after)
{
    const std::vector<uint8_t> up1 = upscaled(p.before, c, c.chroma), up2 = upscaled(after, c, c.chroma);
    const std::vector<uint8_t> upWeight = c.weighted ? upscaled(p.weight, c, false) : std::vector<uint8_t>();
    std::vector<uint8_t> out(p.frame.data(), p.frame.data() + p.frame.size());
    for (int32_t y = 0; y < c.rows; ++y) {
        const size_t at = static_cast<size_t>(y) * c.width + c.from;
        addBackRowRef(p.frame.data() + at, up1.data() + at, up2.data() + at,
                      c.weighted ? upWeight.data() + at : nullptr, out.data() + at, c.to - c.from);
    }
    return out;
}

void fillPictures(const BandCase &c, BandPictures &p, std::mt19937 &rng)
{
    for (GuardedImage *image : {&p.before, &p.after, &p.weight}) {
        image->plane0.fillRandom(rng);
        image->plane1.fillRandom(rng);
    }
    for (size_t i = 0; i < p.weight.plane0.size(); ++i) {
        uint8_t &w = p.weight.plane0.data()[i];
        w = static_cast<uint8_t>(c.weightLow + w % (256 - c.weightLow));
    }
    p.frame.fillRandom(rng);
}

// after = before + a change drawn by `change` for each small byte, clamped to a byte.
template <typename Change>
void changeAfter(const BandCase &c, BandPictures &p, Change change)
{
    const uint8_t *before = p.small(p.before, c);
    uint8_t *after = p.small(p.after, c);
    for (size_t i = 0; i < p.smallBytes(c); ++i) {
        after[i] = static_cast<uint8_t>(std::clamp(before[i] + change(i), 0, 255));
    }
}

// The band kernel and its reference give the same bytes, on changes of every size: small
// ones (16-bit running values), large ones, and both in one 16-column group; and both stay
// within 1 of the row add-back of the whole-picture upscales, which rounds u1 and u2 apart.
TEST(AddBackBand, VectorMatchesTheReferenceWithinOneOfTheWholePictureForm)
{
    std::mt19937 rng(11);
    for (const BandCase &c : kBandCases) {
        SCOPED_TRACE(describe(c));
        BandPictures p(c);
        fillPictures(c, p, rng);
        std::uniform_int_distribution<int> small(-40, 40);
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(kind == 0 ? "small changes" : kind == 1 ? "any changes" : "a few large changes");
            if (kind == 0) {
                changeAfter(c, p, [&](size_t) { return small(rng); });
            } else if (kind == 2) {
                changeAfter(c, p, [&](size_t i) { return i % 23 != 0 ? small(rng) : i % 2 == 0 ? 255 : -255; });
            } else {
                p.after.plane0.fillRandom(rng);
                p.after.plane1.fillRandom(rng);
            }
            const std::vector<uint8_t> reference = runBands(&addBackBandRef, c, p);
            ASSERT_EQ(runBands(&addBackBand, c, p), reference);
            const std::vector<uint8_t> whole = wholePictureAddBack(c, p, p.after);
            for (size_t i = 0; i < whole.size(); ++i) {
                ASSERT_LE(std::abs(reference[i] - whole[i]), 1) << "byte " << i;
            }
        }
    }
}

// Where the small picture did not change, the band add-back is the row add-back of the
// whole-picture upscale with u2 = u1: the frame itself without a weight, u1 plus the weighted
// detail with one. With the same change c everywhere (after = before + c, no clamping), the
// upscaled change is c, so the output is clamp(that + c): a hand oracle for every size of c,
// also those past a signed byte.
TEST(AddBackBand, UnchangedAndEvenlyChangedPictures)
{
    std::mt19937 rng(5);
    for (const BandCase &c : kBandCases) {
        SCOPED_TRACE(describe(c));
        BandPictures p(c);
        fillPictures(c, p, rng);
        uint8_t *before = p.small(p.before, c);
        for (int change : {0, 1, -1, 37, -90, 127, -128, 129, -200, 255, -255}) {
            SCOPED_TRACE(testing::Message() << "change " << change);
            // before in [max(0, -change), min(255, 255 - change)]
            const int low = std::max(0, -change), high = std::min(255, 255 - change);
            for (size_t i = 0; i < p.smallBytes(c); ++i) {
                before[i] = static_cast<uint8_t>(low + before[i] % (high - low + 1));
            }
            changeAfter(c, p, [&](size_t) { return change; });
            std::vector<uint8_t> expected = wholePictureAddBack(c, p, p.before);  // u2 = u1
            for (int32_t y = 0; y < c.rows; ++y) {
                for (int32_t x = c.from; x < c.to; ++x) {
                    uint8_t &e = expected[static_cast<size_t>(y) * c.width + x];
                    e = static_cast<uint8_t>(std::clamp(e + change, 0, 255));
                }
            }
            for (Band kernel : {&addBackBand, &addBackBandRef}) {
                SCOPED_TRACE(kernel == &addBackBandRef ? "reference" : "vector");
                ASSERT_EQ(runBands(kernel, c, p), expected);
            }
        }
    }
}

}  // namespace
