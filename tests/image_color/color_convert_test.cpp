// YUV 4:2:0 <-> BGR conversions: hand-worked values, sizes that allow no work, the two chroma
// orders, and the vector path against the scalar reference on random pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "image/color_convert.h"
#include "picture_helpers.h"

namespace zelto::test {
namespace {

using YuvToBgrFn = void (*)(const uint8_t *, const uint8_t *, int32_t, int32_t, uint8_t *, int32_t, int32_t, int32_t);
using BgrToYuvFn = void (*)(const uint8_t *, int32_t, uint8_t *, uint8_t *, int32_t, int32_t, int32_t, int32_t);

// A semi-planar picture and a BGR picture of the same size, rows padded by `pad` bytes.
struct Pictures {
    int32_t width, height, yStride, uvStride, bgrStride;
    GuardedBuffer y, uv, bgr;

    Pictures(int32_t w, int32_t h, int32_t pad = 0)
        : width(w), height(h), yStride(w + pad), uvStride(w + 1 + pad), bgrStride(3 * w + pad),
          y(size_t(yStride) * h), uv(size_t(uvStride) * ((h + 1) / 2)), bgr(size_t(bgrStride) * h) {}

    void toBgr(YuvToBgrFn fn) { fn(y.data(), uv.data(), yStride, uvStride, bgr.data(), bgrStride, width, height); }
    void toYuv(BgrToYuvFn fn) { fn(bgr.data(), bgrStride, y.data(), uv.data(), yStride, uvStride, width, height); }
    const uint8_t *bgrAt(int32_t x, int32_t row) const { return bgr.data() + row * bgrStride + 3 * x; }
    bool guardsIntact() const { return y.guardsIntact() && uv.guardsIntact() && bgr.guardsIntact(); }
};

// Fills the picture with one colour: luma value and chroma pair bytes (first, second).
void fillYuv(Pictures &p, uint8_t luma, uint8_t first, uint8_t second)
{
    p.y.fill(luma);
    for (int32_t row = 0; row < (p.height + 1) / 2; ++row) {
        for (int32_t x = 0; x < p.width; x += 2) {
            p.uv.data()[row * p.uvStride + x] = first;
            p.uv.data()[row * p.uvStride + x + 1] = second;
        }
    }
}

struct BgrValue {
    int b, g, r;
};

// Hand values; the last row's expected bytes differ between the 8-pixel block columns (0.34413)
// and the columns after them (0.34414). Worked out in single precision by hand/script, not by
// this library.
struct YuvCase {
    uint8_t y, u, v;
    BgrValue block, pair;
};
const YuvCase kYuvCases[] = {
    {128, 128, 128, {128, 128, 128}, {128, 128, 128}},
    {255, 128, 128, {255, 255, 255}, {255, 255, 255}},
    {0, 128, 128, {0, 0, 0}, {0, 0, 0}},
    {100, 200, 50, {228, 131, 0}, {228, 131, 0}},
    {128, 2, 104, {0, 188, 94}, {0, 189, 94}},
};

TEST(YuvToBgr, HandValuesInBlockAndRemainderColumns)
{
    for (const YuvCase &c : kYuvCases) {
        SCOPED_TRACE(testing::Message() << "Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v));
        for (bool nv21 : {true, false}) {
            for (YuvToBgrFn fn : {nv21 ? nv21ToBgr : nv12ToBgr, nv21 ? nv21ToBgrRef : nv12ToBgrRef}) {
                Pictures p(10, 4);  // columns 0-7: one block; 8-9: remainder
                fillYuv(p, c.y, nv21 ? c.v : c.u, nv21 ? c.u : c.v);
                p.toBgr(fn);
                ASSERT_TRUE(p.guardsIntact());
                for (int32_t row = 0; row < p.height; ++row) {
                    for (int32_t x = 0; x < p.width; ++x) {
                        const BgrValue &e = x < 8 ? c.block : c.pair;
                        const uint8_t *px = p.bgrAt(x, row);
                        ASSERT_EQ(int(px[0]), e.b) << "x " << x << " row " << row;
                        ASSERT_EQ(int(px[1]), e.g) << "x " << x << " row " << row;
                        ASSERT_EQ(int(px[2]), e.r) << "x " << x << " row " << row;
                    }
                }
            }
        }
    }
}

// Sizes for which YUV to BGR must not write at all.
struct Size {
    int32_t width, height;
};
const Size kNoWorkYuvSizes[] = {{7, 4}, {9, 6}, {8, 3}, {16, 1}, {8, 0}, {0, 4}, {-8, 4}, {8, -2}};

TEST(YuvToBgr, SizesThatAllowNoWorkLeaveTheDestinationUntouched)
{
    std::mt19937 rng(1);
    for (const Size &s : kNoWorkYuvSizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        for (YuvToBgrFn fn : {nv21ToBgr, nv12ToBgr, nv21ToBgrRef, nv12ToBgrRef}) {
            Pictures p(16, 6);
            p.y.fillRandom(rng);
            p.uv.fillRandom(rng);
            const GuardedBuffer before = p.bgr;
            fn(p.y.data(), p.uv.data(), p.yStride, p.uvStride, p.bgr.data(), p.bgrStride, s.width, s.height);
            EXPECT_TRUE(sameBytes(p.bgr, before));
        }
    }
}

// Hand values of BGR to YUV for a uniform colour; chroma differs between block and
// remainder columns for the last case.
struct BgrCase {
    BgrValue colour;
    uint8_t luma;
    uint8_t blockU, blockV, pairU, pairV;
};
const BgrCase kBgrCases[] = {
    {{128, 128, 128}, 128, 128, 128, 128, 128},
    {{255, 255, 255}, 255, 128, 128, 128, 128},
    {{0, 0, 0}, 0, 128, 128, 128, 128},
    {{40, 120, 200}, 135, 74, 175, 75, 175},
    {{120, 243, 0}, 156, 108, 17, 107, 16},
};

TEST(BgrToYuv, HandValuesInBlockAndRemainderColumns)
{
    for (const BgrCase &c : kBgrCases) {
        SCOPED_TRACE(testing::Message() << "BGR " << c.colour.b << "," << c.colour.g << "," << c.colour.r);
        for (bool nv21 : {true, false}) {
            for (BgrToYuvFn fn : {nv21 ? bgrToNv21 : bgrToNv12, nv21 ? bgrToNv21Ref : bgrToNv12Ref}) {
                Pictures p(10, 4);
                for (size_t i = 0; i < p.bgr.size(); i += 3) {
                    p.bgr.data()[i] = uint8_t(c.colour.b);
                    p.bgr.data()[i + 1] = uint8_t(c.colour.g);
                    p.bgr.data()[i + 2] = uint8_t(c.colour.r);
                }
                p.toYuv(fn);
                ASSERT_TRUE(p.guardsIntact());
                for (int32_t row = 0; row < p.height; ++row) {
                    for (int32_t x = 0; x < p.width; ++x) {
                        ASSERT_EQ(int(p.y.data()[row * p.yStride + x]), int(c.luma)) << "x " << x;
                    }
                }
                for (int32_t x = 0; x < p.width; x += 2) {
                    const uint8_t *pair = p.uv.data() + p.uvStride + x;  // chroma row 1
                    const uint8_t u = x < 8 ? c.blockU : c.pairU, v = x < 8 ? c.blockV : c.pairV;
                    EXPECT_EQ(int(pair[0]), int(nv21 ? v : u)) << "x " << x;
                    EXPECT_EQ(int(pair[1]), int(nv21 ? u : v)) << "x " << x;
                }
            }
        }
    }
}

// Odd sides: a last row or column that has no partner stays unwritten, and so does its chroma;
// sides that give no whole 2 x 2 block write nothing.
const Size kPartialBgrSizes[] = {{11, 4}, {17, 2}, {8, 5}, {9, 7}, {1, 4}, {6, 1}, {16, 0}, {0, 4}, {-6, 4}};

TEST(BgrToYuv, UnpairedRowsAndColumnsStayUnwritten)
{
    std::mt19937 rng(2);
    for (const Size &s : kPartialBgrSizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        for (BgrToYuvFn fn : {bgrToNv21, bgrToNv12, bgrToNv21Ref, bgrToNv12Ref}) {
            // Two runs over destinations filled differently: a written byte is the same in
            // both, an unwritten one keeps its fill.
            Pictures a(std::max(s.width, 1), std::max(s.height, 1), 3);
            a.bgr.fillRandom(rng);
            Pictures b = a;
            a.y.fill(0x11);
            a.uv.fill(0x11);
            b.y.fill(0xEE);
            b.uv.fill(0xEE);
            for (Pictures *p : {&a, &b}) {
                fn(p->bgr.data(), p->bgrStride, p->y.data(), p->uv.data(), p->yStride, p->uvStride, s.width, s.height);
                ASSERT_TRUE(p->guardsIntact());
            }
            const int32_t pairedCols = s.width > 0 ? s.width / 2 * 2 : 0;
            const int32_t pairedRows = s.height >= 2 ? s.height / 2 * 2 : 0;
            auto check = [](const GuardedBuffer &pa, const GuardedBuffer &pb, size_t i, bool written) {
                if (written) {
                    return pa.data()[i] == pb.data()[i];
                }
                return pa.data()[i] == 0x11 && pb.data()[i] == 0xEE;
            };
            for (int32_t row = 0; row < a.height; ++row) {
                for (int32_t x = 0; x < a.yStride; ++x) {
                    const bool written = row < pairedRows && x < pairedCols;
                    ASSERT_TRUE(check(a.y, b.y, size_t(row) * a.yStride + x, written))
                        << "luma x " << x << " row " << row << (written ? " not written" : " written");
                }
            }
            for (int32_t row = 0; row < (a.height + 1) / 2; ++row) {
                for (int32_t x = 0; x < a.uvStride; ++x) {
                    const bool written = row < pairedRows / 2 && x < pairedCols;
                    ASSERT_TRUE(check(a.uv, b.uv, size_t(row) * a.uvStride + x, written))
                        << "chroma x " << x << " row " << row << (written ? " not written" : " written");
                }
            }
        }
    }
}

// NV21 and NV12 differ only in the order of each chroma pair, in every column.
// Every grey (U = V = 128) goes to BGR and back unchanged, in the 8-pixel block columns and
// in the columns after them (width 20: blocks 0..15, pairs 16..19), on both paths: the
// retouch converts every face crop there and back, and a grey must not drift.
TEST(ColorConvert, EveryGreyRoundTripsExactly)
{
    for (bool vector : {true, false}) {
        for (int grey = 0; grey < 256; ++grey) {
            Pictures p(20, 2);
            fillYuv(p, static_cast<uint8_t>(grey), 128, 128);
            p.toBgr(vector ? nv21ToBgr : nv21ToBgrRef);
            for (int32_t x = 0; x < 20; ++x) {
                for (int c = 0; c < 3; ++c) ASSERT_EQ(p.bgrAt(x, 1)[c], grey) << "grey " << grey << " column " << x;
            }
            p.y.fill(0);
            p.uv.fill(0);
            p.toYuv(vector ? bgrToNv21 : bgrToNv21Ref);
            for (int32_t x = 0; x < 20; ++x) {
                ASSERT_EQ(p.y.data()[p.yStride + x], grey) << "grey " << grey << " column " << x;
                ASSERT_EQ(p.uv.data()[x], 128) << "grey " << grey << " column " << x;
            }
        }
    }
}

TEST(ChromaOrder, Nv21AndNv12DifferOnlyInPairOrder)
{
    std::mt19937 rng(3);
    for (const Size &s : {Size{22, 6}, Size{14, 4}, Size{6, 2}}) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        Pictures nv21(s.width, s.height), nv12(s.width, s.height);
        nv21.bgr.fillRandom(rng);
        nv12.bgr = nv21.bgr;
        nv21.toYuv(bgrToNv21);
        nv12.toYuv(bgrToNv12);
        EXPECT_TRUE(sameBytes(nv21.y, nv12.y));
        for (int32_t row = 0; row < s.height / 2; ++row) {
            for (int32_t x = 0; x < s.width; x += 2) {
                const uint8_t *a = nv21.uv.data() + row * nv21.uvStride + x;
                const uint8_t *b = nv12.uv.data() + row * nv12.uvStride + x;
                ASSERT_EQ(int(a[0]), int(b[1])) << "x " << x << " row " << row;
                ASSERT_EQ(int(a[1]), int(b[0])) << "x " << x << " row " << row;
            }
        }
        // Decoding the NV21 chroma as NV21 and the same bytes swapped as NV12 gives one picture.
        for (int32_t row = 0; row < s.height / 2; ++row) {
            for (int32_t x = 0; x < s.width; x += 2) {
                const uint8_t *from = nv21.uv.data() + row * nv21.uvStride + x;
                uint8_t *to = nv12.uv.data() + row * nv12.uvStride + x;
                to[0] = from[1];
                to[1] = from[0];
            }
        }
        nv12.y = nv21.y;
        nv21.toBgr(nv21ToBgr);
        nv12.toBgr(nv12ToBgr);
        EXPECT_TRUE(sameBytes(nv21.bgr, nv12.bgr));
    }
}

// Vector path against the reference, byte for byte over whole planes (row padding included,
// so a write into the padding shows too).
struct RandomCase {
    int32_t width, height, pad;
};
const RandomCase kRandomCases[] = {
    {2, 2, 0},     {8, 2, 0},     {10, 4, 3},    {14, 6, 0},    {16, 16, 5},   {18, 2, 0},
    {30, 10, 1},   {46, 8, 0},    {11, 5, 2},    {17, 9, 0},    {3, 3, 0},     {144, 240, 0},
    {192, 144, 4}, {240, 136, 0}, {500, 376, 0}, {512, 384, 0}, {192, 192, 0}, {256, 256, 8},
    {1920, 1080, 0},
};

TEST(ColorConvert, VectorMatchesReferenceOnRandomPictures)
{
    std::mt19937 rng(4);
    for (const RandomCase &c : kRandomCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pad " << c.pad);
        Pictures fast(c.width, c.height, c.pad);
        fast.y.fillRandom(rng);
        fast.uv.fillRandom(rng);
        fast.bgr.fillRandom(rng);
        const struct {
            YuvToBgrFn fast, ref;
        } toBgr[] = {{nv21ToBgr, nv21ToBgrRef}, {nv12ToBgr, nv12ToBgrRef}};
        for (const auto &f : toBgr) {
            Pictures ref = fast;
            Pictures out = fast;
            out.toBgr(f.fast);
            ref.toBgr(f.ref);
            ASSERT_TRUE(sameBytes(out.bgr, ref.bgr));
        }
        const struct {
            BgrToYuvFn fast, ref;
        } toYuv[] = {{bgrToNv21, bgrToNv21Ref}, {bgrToNv12, bgrToNv12Ref}};
        for (const auto &f : toYuv) {
            Pictures ref = fast;
            Pictures out = fast;
            out.toYuv(f.fast);
            ref.toYuv(f.ref);
            ASSERT_TRUE(sameBytes(out.y, ref.y));
            ASSERT_TRUE(sameBytes(out.uv, ref.uv));
        }
    }
}

// One full-size camera frame, one direction each way.
TEST(ColorConvert, VectorMatchesReferenceOnA4000x3000Frame)
{
    std::mt19937 rng(5);
    Pictures fast(4000, 3000);
    fast.y.fillRandom(rng);
    fast.uv.fillRandom(rng);
    Pictures ref = fast;
    fast.toBgr(nv21ToBgr);
    ref.toBgr(nv21ToBgrRef);
    ASSERT_TRUE(sameBytes(fast.bgr, ref.bgr));
    fast.toYuv(bgrToNv12);
    ref.toYuv(bgrToNv12Ref);
    ASSERT_TRUE(sameBytes(fast.y, ref.y));
    ASSERT_TRUE(sameBytes(fast.uv, ref.uv));
}

}  // namespace
}  // namespace zelto::test
