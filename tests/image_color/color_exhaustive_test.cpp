// The vector conversions against the scalar references over every input they can meet:
// every (Y, U, V) for YUV to BGR, every colour for the luma of BGR to YUV, and every colour as
// a uniform 2 x 2 block for its chroma, plus pictures made only of colours that lie on a
// rounding boundary of the fixed-point path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "image/color_convert.h"

namespace zelto::test {
namespace {

// Index and bytes of the first difference, or success.
::testing::AssertionResult same(const std::vector<uint8_t> &actual, const std::vector<uint8_t> &expected)
{
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return ::testing::AssertionFailure() << "byte " << i << ": " << int(actual[i]) << " vs " << int(expected[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

struct Yuv {
    int32_t w, h;
    std::vector<uint8_t> y, uv;
    Yuv(int32_t width, int32_t height) : w(width), h(height), y(size_t(w) * h), uv(size_t(w) * h / 2) {}
};

// 512 x 512: chroma pair (row a, pair k) holds first byte a and second byte k, so one picture
// has every pair once; pass p gives the four pixels of each pair the luma 4p .. 4p + 3.
TEST(ColorExhaustive, YuvToBgrEveryLumaAndChromaPair)
{
    constexpr int32_t n = 512;
    Yuv pic(n, n);
    for (int32_t a = 0; a < 256; ++a) {
        for (int32_t k = 0; k < 256; ++k) {
            pic.uv[size_t(a) * n + 2 * k] = static_cast<uint8_t>(a);
            pic.uv[size_t(a) * n + 2 * k + 1] = static_cast<uint8_t>(k);
        }
    }
    std::vector<uint8_t> fast(size_t(3) * n * n), ref(fast.size());
    for (int pass = 0; pass < 64; ++pass) {
        for (int32_t row = 0; row < n; ++row) {
            for (int32_t x = 0; x < n; ++x) {
                pic.y[size_t(row) * n + x] = static_cast<uint8_t>(4 * pass + 2 * (row & 1) + (x & 1));
            }
        }
        for (auto [f, r] : {std::pair{nv21ToBgr, nv21ToBgrRef}, std::pair{nv12ToBgr, nv12ToBgrRef}}) {
            f(pic.y.data(), pic.uv.data(), n, n, fast.data(), 3 * n, n, n);
            r(pic.y.data(), pic.uv.data(), n, n, ref.data(), 3 * n, n, n);
            ASSERT_TRUE(same(fast, ref)) << "luma pass " << pass;
        }
    }
}

// Both directions of BGR to YUV on one BGR picture.
void expectSameYuv(const std::vector<uint8_t> &bgr, int32_t w, int32_t h, const char *what)
{
    for (auto [f, r] : {std::pair{bgrToNv21, bgrToNv21Ref}, std::pair{bgrToNv12, bgrToNv12Ref}}) {
        Yuv fast(w, h), ref(w, h);
        f(bgr.data(), 3 * w, fast.y.data(), fast.uv.data(), w, w, w, h);
        r(bgr.data(), 3 * w, ref.y.data(), ref.uv.data(), w, w, w, h);
        ASSERT_TRUE(same(fast.y, ref.y)) << what << ", luma";
        ASSERT_TRUE(same(fast.uv, ref.uv)) << what << ", chroma";
    }
}

// 16 pictures of 4096 x 256 hold the 2^24 colours once each (luma of every colour; each
// chroma block mixes four neighbouring colours).
TEST(ColorExhaustive, BgrToYuvLumaOfEveryColour)
{
    constexpr int32_t w = 4096, h = 256;
    std::vector<uint8_t> bgr(size_t(3) * w * h);
    for (uint32_t part = 0; part < 16; ++part) {
        for (uint32_t i = 0; i < uint32_t(w) * h; ++i) {
            const uint32_t colour = part * w * h + i;
            bgr[3 * i] = static_cast<uint8_t>(colour);
            bgr[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
            bgr[3 * i + 2] = static_cast<uint8_t>(colour >> 16);
        }
        expectSameYuv(bgr, w, h, "every colour");
    }
}

// Each picture holds 256 x 256 uniform 2 x 2 blocks (B across, G down) of one red value.
TEST(ColorExhaustive, BgrToYuvChromaOfEveryUniformBlock)
{
    constexpr int32_t n = 512;
    std::vector<uint8_t> bgr(size_t(3) * n * n);
    for (int red = 0; red < 256; ++red) {
        for (int32_t row = 0; row < n; ++row) {
            for (int32_t x = 0; x < n; ++x) {
                uint8_t *p = &bgr[3 * (size_t(row) * n + x)];
                p[0] = static_cast<uint8_t>(x / 2);
                p[1] = static_cast<uint8_t>(row / 2);
                p[2] = static_cast<uint8_t>(red);
            }
        }
        expectSameYuv(bgr, n, n, "uniform blocks");
    }
}

// Colours whose exact luma, or whose uniform-block chroma, lies within 0.004 of a rounding
// boundary: the values the fixed-point path hands to the float formulas.
std::vector<uint8_t> boundaryColours()
{
    auto nearHalf = [](double value) { return std::fabs(value - std::floor(value) - 0.5) < 0.004; };
    std::vector<uint8_t> colours;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                const double y = 0.299 * r + 0.587 * g + 0.114 * b;
                const double u = 0.5 * b - 0.16875 * r - 0.33126 * g + 128;
                const double v = 0.5 * r - 0.41869 * g - 0.08131 * b + 128;
                if (nearHalf(y) || nearHalf(u) || nearHalf(v)) {
                    colours.insert(colours.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
                }
            }
        }
    }
    return colours;
}

TEST(ColorExhaustive, BgrToYuvPicturesOfBoundaryColours)
{
    const std::vector<uint8_t> colours = boundaryColours();
    const size_t count = colours.size() / 3;
    ASSERT_GT(count, 100000u);
    constexpr int32_t w = 256, h = 256;
    std::vector<uint8_t> single(size_t(3) * w * h), blocks(single.size());
    for (size_t start = 0; start < count; start += size_t(w) * h) {
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            // Every pixel a different boundary colour, and each colour as a uniform block.
            const size_t c = (start + i) % count;
            const size_t b = (start / 4 + (i / (2 * w)) * (w / 2) + (i % w) / 2) % count;
            for (int k = 0; k < 3; ++k) {
                single[3 * i + k] = colours[3 * c + k];
                blocks[3 * i + k] = colours[3 * b + k];
            }
        }
        expectSameYuv(single, w, h, "boundary colours");
        expectSameYuv(blocks, w, h, "boundary blocks");
    }
}

}  // namespace
}  // namespace zelto::test
