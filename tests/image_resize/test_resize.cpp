// Bilinear resizes: hand-computed values, argument errors and no-ops, and the vector path
// against the scalar reference on random pictures of many sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "image/resize.h"
#include "image_resize/pictures.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// src and expected list their pixels row after row without padding, sw * sh and dw * dh bytes. The
// test adds the strides itself, so a case never has to spell out padding bytes.
struct HandCase {
    const char *what;
    int sw, sh;
    std::vector<uint8_t> src;
    int dw, dh;
    std::vector<uint8_t> expected;
};

// The expected bytes follow from p = (x + 0.5) * sw / dw: the two taps lie on either side of p -
// 0.5, and the second tap's weight is the fraction in 256ths. Doubling 2 columns puts x = 1 at p =
// 0.75, a fraction of 0.25 and weight 64, so (0, 255) gives 63.75, rounded to 64; x = 2 has weight
// 192 and gives 191.25, rounded to 191.
TEST(ResizeGrey, GivesTheHandComputedBytes)
{
    const HandCase cases[] = {
        // p = 1.0 and 3.0: taps (0, 1) and (2, 3), weight 128; 227.5 rounds up.
        {"4x1 halved", 4, 1, {0, 100, 200, 255}, 2, 1, {50, 228}},
        {"rows kept, columns halved", 4, 2, {0, 100, 200, 255, 10, 20, 30, 40}, 2, 2, {50, 228, 15, 35}},
        // p = 1.0: rows 0 and 1 with weight 128.
        {"1x2 halved", 1, 2, {11, 200}, 1, 1, {106}},
        // p = 0.25, 0.75, 1.25, 1.75: weights 64 (edge, both taps 0), 64, 192, and the
        // clamped last tap.
        {"2x1 doubled", 2, 1, {0, 255}, 4, 1, {0, 64, 191, 255}},
        {"same size", 3, 2, {1, 2, 3, 250, 251, 252}, 3, 2, {1, 2, 3, 250, 251, 252}},
    };
    for (const HandCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Source and destination get different paddings, 3 and 5 bytes, so a row step taken from
        // the width or from the other picture lands on the wrong bytes in any case with more than
        // one row.
        auto src = planeOf(c.sw, c.sh, c.sw + 3, c.src);
        GuardedImage dst(c.dw, c.dh, c.dw + 5, kZEImageFormat_GRAY);
        // 0x77 (119) is not an expected byte of any case, so a pixel left unwritten fails the
        // comparison just as a write into the padding does.
        dst.plane0.fill(0x77);
        ASSERT_EQ(resizeGrey(&src->image, &dst.image, 0, c.dh), 0);
        for (int y = 0; y < c.dh; ++y) {
            // The loop runs over the full stride: columns from dw on must still hold the fill
            // byte.
            for (int x = 0; x < c.dw + 5; ++x) {
                const uint8_t want = x < c.dw ? c.expected[y * c.dw + x] : 0x77;
                EXPECT_EQ(dst.plane0.data()[y * (c.dw + 5) + x], want) << "x " << x << " y " << y;
            }
        }
        EXPECT_TRUE(dst.guardsIntact());
    }
}

// With equal sizes p - 0.5 is exactly x, so the second tap has weight 0 and the pixel must come
// through without any rounding.
TEST(ResizeGrey, SameSizeCopiesEveryPixel)
{
    std::mt19937 rng(7);
    // The widths cover a single pixel, one more than 8, a multiple of 16, and 203 = 12 * 16 + 11,
    // which leaves a remainder after groups of 8 or 16. Three extra rows keep width and height
    // from being swapped unnoticed.
    for (int size : {1, 9, 64, 203}) {
        auto src = randomPicture(size, size + 3, size + 1, kZEImageFormat_GRAY, rng);
        // The destination starts with random bytes rather than zeros, so a skipped pixel is very
        // unlikely to match the source by chance. Its stride is one less than the source's, which
        // rules out copying the plane as one block.
        auto dst = randomPicture(size, size + 3, size, kZEImageFormat_GRAY, rng);
        ASSERT_EQ(resizeGrey(&src->image, &dst->image, 0, size + 3), 0);
        for (int y = 0; y < size + 3; ++y) {
            for (int x = 0; x < size; ++x) {
                ASSERT_EQ(dst->plane0.data()[y * size + x], src->plane0.data()[y * (size + 1) + x])
                    << "size " << size << " x " << x << " y " << y;
            }
        }
        EXPECT_TRUE(dst->guardsIntact());
    }
}

// Two kinds of call must leave the destination alone but answer differently: a missing plane is an
// error and returns 3, while an empty row range or an empty source is a valid request for nothing
// and returns 0.
TEST(ResizeGrey, MissingPlanesAndEmptyRangesWriteNothing)
{
    std::mt19937 rng(11);
    auto src = randomPicture(40, 30, 40, kZEImageFormat_GRAY, rng);
    auto dst = randomPicture(20, 16, 24, kZEImageFormat_GRAY, rng);
    // The snapshot takes the whole buffer, the 4 padding bytes of each 24-byte row included, so
    // untouched() also notices a stray write beside the pixels.
    const std::vector<uint8_t> before(dst->plane0.data(), dst->plane0.data() + dst->plane0.size());
    auto untouched = [&] {
        return std::equal(before.begin(), before.end(), dst->plane0.data()) && dst->guardsIntact();
    };

    // Only this copy of the picture header loses its plane pointer; src->image keeps its own and
    // stays usable for the calls below.
    Image noPlane = src->image;
    noPlane.data[0] = nullptr;
    EXPECT_EQ(resizeGrey(&noPlane, &dst->image, 0, 16), 3);
    Image noDstPlane = dst->image;
    noDstPlane.data[0] = nullptr;
    EXPECT_EQ(resizeGrey(&src->image, &noDstPlane, 0, 16), 3);
    EXPECT_TRUE(untouched());

    struct Range {
        int first, end;
    };
    // In turn: an empty range, a reversed one, one that starts at the height of 16, and one that
    // ends before row 0. The last two are empty only once cut to rows 0..15, so they check the
    // clamping as well.
    for (const Range r : {Range{5, 5}, Range{9, 3}, Range{16, 40}, Range{-8, 0}}) {
        EXPECT_EQ(resizeGrey(&src->image, &dst->image, r.first, r.end), 0);
        EXPECT_TRUE(untouched()) << r.first << ".." << r.end;
    }
    // Zero and negative source sides are tried one at a time while the other side and the plane
    // stay valid, so the early return cannot depend on both being empty.
    for (int side : {0, -4}) {
        Image empty = src->image;
        empty.width = side;
        EXPECT_EQ(resizeGrey(&empty, &dst->image, 0, 16), 0);
        empty = src->image;
        empty.height = side;
        EXPECT_EQ(resizeGrey(&empty, &dst->image, 0, 16), 0);
        EXPECT_TRUE(untouched()) << "side " << side;
    }
}

// A band of destination rows gets exactly the bytes of the whole resize there and nothing
// elsewhere, also when the band starts inside a pair of shared source rows.
TEST(ResizeGrey, RowBandMatchesTheWholeResize)
{
    std::mt19937 rng(3);
    auto src = randomPicture(90, 47, 96, kZEImageFormat_GRAY, rng);
    GuardedImage whole(61, 83, 64, kZEImageFormat_GRAY);
    // Both pictures start at zero because the comparison below covers all 64 bytes of a row,
    // including the 3 of padding that the resize does not write.
    whole.plane0.fill(0);
    ASSERT_EQ(resizeGrey(&src->image, &whole.image, 0, 83), 0);
    struct Band {
        int first, end;
    };
    // The last band reaches past both ends and has to be cut to 0..83, which makes it the whole
    // resize again; the first and fourth hold just the first and the last row.
    for (const Band band : {Band{0, 1}, Band{1, 2}, Band{7, 40}, Band{82, 83}, Band{-3, 120}}) {
        GuardedImage part(61, 83, 64, kZEImageFormat_GRAY);
        part.plane0.fill(0);
        ASSERT_EQ(resizeGrey(&src->image, &part.image, band.first, band.end), 0);
        for (int y = 0; y < 83; ++y) {
            const bool inside = y >= band.first && y < band.end;
            for (int x = 0; x < 64; ++x) {
                const uint8_t want = inside ? whole.plane0.data()[y * 64 + x] : 0;
                ASSERT_EQ(part.plane0.data()[y * 64 + x], want) << "band " << band.first << " y " << y;
            }
        }
        EXPECT_TRUE(part.guardsIntact());
    }
}

// Source width and height, then destination width and height; the grey, chroma, stride and band
// tests share this order.
struct SizeCase {
    int sw, sh, dw, dh;
};

// Frames to and from 1/8 scale, face crops, sides that are odd or not multiples of 8 or
// 16, single rows and columns, and extreme ratios.
const SizeCase kGreySizes[] = {
    {1080, 1920, 144, 240}, {144, 240, 1080, 1920}, {1920, 1080, 256, 256}, {4000, 3000, 512, 384},
    {256, 256, 192, 192},   {192, 192, 256, 256},   {300, 310, 256, 256},   {256, 256, 300, 310},
    {7, 5, 13, 11},         {13, 11, 7, 5},         {1, 1, 17, 9},          {17, 1, 5, 1},
    {3, 1, 40, 1},          {1, 30, 1, 7},          {33, 17, 16, 8},        {100, 37, 64, 64},
    {64, 64, 63, 65},       {37, 23, 37, 23},       {1000, 10, 3, 2},       {15, 16, 31, 33},
    {9, 200, 250, 3},
    {1920, 1080, 240, 135}, {3840, 2160, 480, 270}, {200, 16, 25, 2},  // by 8: taps 8 bytes apart
};

// The scalar version defines the right answer here, so sizes too large to work out by hand can be
// checked byte for byte. The fixed seed makes a failure repeatable.
TEST(ResizeGrey, VectorPathMatchesTheReference)
{
    std::mt19937 rng(2024);
    for (const SizeCase &c : kGreySizes) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        // The padding varies from 0 to 4 bytes with the width, so tightly packed and padded
        // sources both occur: 1080 columns get none, 33 get 3.
        auto src = randomPicture(c.sw, c.sh, c.sw + c.sw % 5, kZEImageFormat_GRAY, rng);
        auto fast = randomPicture(c.dw, c.dh, c.dw + 3, kZEImageFormat_GRAY, rng);
        GuardedImage ref(c.dw, c.dh, c.dw + 3, kZEImageFormat_GRAY);
        // Both destinations must start out identical, since expectSamePlanes also compares the
        // padding; a write there by just one of the two paths then shows up as a difference.
        std::copy(fast->plane0.data(), fast->plane0.data() + fast->plane0.size(), ref.plane0.data());
        ASSERT_EQ(resizeGrey(&src->image, &fast->image, 0, c.dh), 0);
        ASSERT_EQ(resizeGreyRef(&src->image, &ref.image, 0, c.dh), 0);
        expectSamePlanes(*fast, ref);
        EXPECT_TRUE(src->guardsIntact());
    }
}

// Chroma is interpolated per pair: a tap's neighbour is 2 bytes away, never the adjacent byte. The
// first bytes 0 and 255 spread to 0, 64, 191, 255 and the second bytes 100 and 0 to 100, 75, 25,
// 0, which interleave to the expected row.
TEST(ResizeYuv420, GivesTheHandComputedChroma)
{
    // 4x2 -> 8x2: two source pairs (0, 100), (255, 0) spread over four; pair taps are
    // (0, 0), (0, 2) w 64, (0, 2) w 192 and the clamped (2, 2).
    GuardedImage src(4, 2, 4, kZEImageFormat_NV21);
    // A constant luma plane stays constant under any blend whose weights add up to the whole, so
    // the 16 luma bytes can be checked without further arithmetic.
    src.plane0.fill(9);
    const uint8_t pairs[] = {0, 100, 255, 0};
    std::copy(pairs, pairs + 4, src.plane1.data());
    GuardedImage dst(8, 2, 8, kZEImageFormat_NV21);
    dst.plane1.fill(0x55);
    ASSERT_EQ(resizeYuv420(&src.image, &dst.image), 0);
    const std::vector<uint8_t> expected = {0, 100, 64, 75, 191, 25, 255, 0};
    EXPECT_EQ(std::vector<uint8_t>(dst.plane1.data(), dst.plane1.data() + 8), expected);
    EXPECT_EQ(std::vector<uint8_t>(dst.plane0.data(), dst.plane0.data() + 16), std::vector<uint8_t>(16, 9));
    EXPECT_TRUE(dst.guardsIntact());

    // 4x2 -> 2x2: one pair, the rounded mean of both source pairs, byte by byte.
    const uint8_t halves[] = {0, 255, 100, 200};
    std::copy(halves, halves + 4, src.plane1.data());
    GuardedImage half(2, 2, 2, kZEImageFormat_NV21);
    ASSERT_EQ(resizeYuv420(&src.image, &half.image), 0);
    EXPECT_EQ(half.plane1.data()[0], 50);
    EXPECT_EQ(half.plane1.data()[1], 228);
    EXPECT_TRUE(half.guardsIntact());
}

// Each case spoils exactly one property of an otherwise valid pair of pictures, so a return of 3
// can only come from the check for that property.
TEST(ResizeYuv420, OddSidesAndMissingPlanesReturn3AndWriteNothing)
{
    std::mt19937 rng(5);
    auto src = randomPicture(8, 6, 8, kZEImageFormat_NV21, rng);
    auto dst = randomPicture(4, 4, 4, kZEImageFormat_NV21, rng);
    // A second picture with the same geometry holds the destination's original bytes, so
    // expectSamePlanes can compare both planes after every refused call.
    GuardedImage before(4, 4, 4, kZEImageFormat_NV21);
    std::copy(dst->plane0.data(), dst->plane0.data() + dst->plane0.size(), before.plane0.data());
    std::copy(dst->plane1.data(), dst->plane1.data() + dst->plane1.size(), before.plane1.data());

    // src and dst are headers only; their plane pointers still lead into the test's two guarded
    // pictures, which have to outlive the list.
    struct Broken {
        const char *what;
        Image src, dst;
    };
    std::vector<Broken> cases;
    // change is a generic parameter because every lambda passed in has its own type; it edits the
    // copies inside b, so no case inherits the damage of an earlier one.
    auto add = [&](const char *what, auto change) {
        Broken b{what, src->image, dst->image};
        change(b.src, b.dst);
        cases.push_back(b);
    };
    add("source width 7", [](Image &s, Image &) { s.width = 7; });
    add("source height 5", [](Image &s, Image &) { s.height = 5; });
    add("destination width 3", [](Image &, Image &d) { d.width = 3; });
    add("destination height 1", [](Image &, Image &d) { d.height = 1; });
    add("source luma", [](Image &s, Image &) { s.data[0] = nullptr; });
    add("source chroma", [](Image &s, Image &) { s.data[1] = nullptr; });
    add("destination luma", [](Image &, Image &d) { d.data[0] = nullptr; });
    add("destination chroma", [](Image &, Image &d) { d.data[1] = nullptr; });
    for (Broken &b : cases) {
        EXPECT_EQ(resizeYuv420(&b.src, &b.dst), 3) << b.what;
        expectSamePlanes(*dst, before);
    }
}

// All sides are even, since odd ones are refused. That is why 1080 rows go to 136 here and not to
// 135 as in the grey list: the columns shrink by exactly 8, the rows by slightly less. A 2 x 2
// source has a single chroma pair, so both taps always clamp to it.
const SizeCase kYuvSizes[] = {
    {1080, 1920, 144, 240}, {144, 240, 1080, 1920}, {4000, 3000, 512, 384}, {1920, 1080, 256, 256},
    {256, 256, 192, 192},   {192, 192, 256, 256},   {2, 2, 34, 18},         {34, 18, 2, 2},
    {102, 38, 64, 64},      {320, 240, 320, 240},   {30, 2, 4, 6},          {2, 40, 66, 2},
    {1920, 1080, 240, 136}, {3840, 2160, 480, 270}, {400, 32, 50, 4},  // by 8: pairs 16 bytes apart
};

TEST(ResizeYuv420, VectorPathMatchesTheReference)
{
    std::mt19937 rng(99);
    for (const SizeCase &c : kYuvSizes) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        auto src = randomPicture(c.sw, c.sh, c.sw + 6, kZEImageFormat_NV21, rng);
        auto fast = randomPicture(c.dw, c.dh, c.dw + 2, kZEImageFormat_NV21, rng);
        GuardedImage ref(c.dw, c.dh, c.dw + 2, kZEImageFormat_NV21);
        // Luma and chroma are both copied, padding included, so that after the two resizes any
        // differing byte was written by one of them.
        std::copy(fast->plane0.data(), fast->plane0.data() + fast->plane0.size(), ref.plane0.data());
        std::copy(fast->plane1.data(), fast->plane1.data() + fast->plane1.size(), ref.plane1.data());
        ASSERT_EQ(resizeYuv420(&src->image, &fast->image), 0);
        ASSERT_EQ(resizeYuv420Ref(&src->image, &ref.image), 0);
        expectSamePlanes(*fast, ref);
        EXPECT_TRUE(src->guardsIntact());
    }
}

// Column tables prepared once serve every band of resizes between the same widths, whatever
// the heights, and are rebuilt when the widths change; tables of other widths are refused.
TEST(ResizeColumns, BandsWithPreparedTablesGiveTheWholeResize)
{
    std::mt19937 rng(61);
    // One object serves the whole list. Neighbouring entries never have the same pair of widths,
    // so each prepare() has to replace the tables left by the entry before; stale ones would show
    // up as wrong pixels.
    ResizeColumns columns;
    columns.reserve(512);
    for (const SizeCase &c : kYuvSizes) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        auto src = randomPicture(c.sw, c.sh, c.sw + 6, kZEImageFormat_NV21, rng);
        GuardedImage whole(c.dw, c.dh, c.dw + 2, kZEImageFormat_NV21);
        GuardedImage bands(c.dw, c.dh, c.dw + 2, kZEImageFormat_NV21);
        // The whole picture comes from the scalar reference, so this checks the prepared tables
        // and the split into bands in one comparison.
        ASSERT_EQ(resizeYuv420Ref(&src->image, &whole.image), 0);
        columns.prepare(c.sw, c.dw);
        // Half the height, rounded up to even because a band border has to fall between chroma
        // rows. For 18 rows it is 9 + 1 = 10, giving chroma rows 0..5 and 5..9; for 2 rows it is
        // 2, so the second band is empty and must still return 0.
        const int middle = c.dh / 2 + (c.dh / 2) % 2;
        ASSERT_EQ(resizeYuv420RowsWith(columns, &src->image, &bands.image, 0, middle), 0);
        ASSERT_EQ(resizeYuv420RowsWith(columns, &src->image, &bands.image, middle, c.dh), 0);
        expectSamePlanes(bands, whole);
        EXPECT_TRUE(bands.guardsIntact());
        Image otherWidth = bands.image;
        // The new width is still even and equals the stride, so neither the parity rule nor a lack
        // of room explains the refusal: only the mismatch with the prepared width does.
        otherWidth.width = c.dw + 2;
        EXPECT_EQ(resizeYuv420RowsWith(columns, &src->image, &otherWidth, 0, 2), 3);
    }
}

// The chroma alone: the chroma bytes of the whole resize, the destination's luma untouched
// and no luma plane needed on either side; odd sides and missing chroma planes refused.
TEST(ResizeChroma420, GivesTheChromaOfTheWholeResizeAndLeavesTheLuma)
{
    std::mt19937 rng(23);
    using Resize = int (*)(const Image *, Image *);
    for (const SizeCase &c : kYuvSizes) {
        for (const Resize resize : {resizeChroma420, resizeChroma420Ref}) {
            SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh
                                            << (resize == resizeChroma420 ? " vector" : " reference"));
            auto src = randomPicture(c.sw, c.sh, c.sw + 6, kZEImageFormat_NV21, rng);
            GuardedImage whole(c.dw, c.dh, c.dw + 2, kZEImageFormat_NV21);
            GuardedImage chroma(c.dw, c.dh, c.dw + 2, kZEImageFormat_NV21);
            // The picture still owns this luma buffer after its header's pointer is cleared below,
            // so the fill can be checked once the resize is done.
            chroma.plane0.fill(0x5A);
            ASSERT_EQ(resizeYuv420Ref(&src->image, &whole.image), 0);
            // Clearing the luma pointer on both sides proves that the chroma resize neither needs
            // nor checks it, unlike resizeYuv420, which returns 3 for the same headers.
            Image noLuma = src->image;
            noLuma.data[0] = nullptr;
            chroma.image.data[0] = nullptr;
            ASSERT_EQ(resize(&noLuma, &chroma.image), 0);
            EXPECT_TRUE(std::equal(chroma.plane1.data(), chroma.plane1.data() + chroma.plane1.size(),
                                   whole.plane1.data()));
            EXPECT_TRUE(std::all_of(chroma.plane0.data(), chroma.plane0.data() + chroma.plane0.size(),
                                    [](uint8_t v) { return v == 0x5A; }));
            EXPECT_TRUE(chroma.guardsIntact());
        }
    }
    auto src = randomPicture(8, 6, 8, kZEImageFormat_NV21, rng);
    auto dst = randomPicture(4, 4, 4, kZEImageFormat_NV21, rng);
    GuardedImage before(4, 4, 4, kZEImageFormat_NV21);
    std::copy(dst->plane1.data(), dst->plane1.data() + dst->plane1.size(), before.plane1.data());
    Image oddSource = src->image, oddTarget = dst->image, noSource = src->image, noTarget = dst->image;
    oddSource.height = 5;
    oddTarget.width = 3;
    noSource.data[1] = nullptr;
    noTarget.data[1] = nullptr;
    // Each pair joins one faulty header with one sound one. The vector version and the reference
    // must refuse all four alike, and the chroma is compared once after the last call.
    for (auto [from, to] : {std::pair{&oddSource, &dst->image}, std::pair{&src->image, &oddTarget},
                            std::pair{&noSource, &dst->image}, std::pair{&src->image, &noTarget}}) {
        EXPECT_EQ(resizeChroma420(from, to), 3);
        EXPECT_EQ(resizeChroma420Ref(from, to), 3);
    }
    EXPECT_TRUE(std::equal(dst->plane1.data(), dst->plane1.data() + dst->plane1.size(), before.plane1.data()));
}

// A host frame's chroma rows may lie closer together or further apart than its luma rows:
// each plane is read and written with its own image's stride, so the visible bytes are those
// of the same pictures with equal strides, and nothing is touched past either plane (the
// planes are exactly stride x rows long).
TEST(ResizeYuv420, EachPlaneFollowsItsOwnStride)
{
    std::mt19937 rng(18);
    // Strides are in bytes, luma before chroma, and each is at least the picture's width. In the
    // first case the source chroma rows (192) lie closer together than the luma rows (242); in the
    // fourth they lie further apart (300 against 110).
    struct StrideCase {
        SizeCase size;
        int srcLuma, srcChroma, dstLuma, dstChroma;
    };
    const StrideCase cases[] = {
        {{178, 480, 24, 64}, 242, 192, 24, 24},    {{512, 1930, 64, 256}, 544, 522, 64, 80},
        {{96, 64, 178, 480}, 96, 96, 242, 192},    {{102, 38, 64, 64}, 110, 300, 70, 64},
        {{256, 256, 600, 600}, 256, 256, 610, 700}, {{30, 2, 4, 6}, 32, 30, 4, 40},
    };
    using Resize = int (*)(const Image *, Image *);
    for (const StrideCase &c : cases) {
        for (const Resize resize : {resizeYuv420, resizeYuv420Ref}) {
            SCOPED_TRACE(testing::Message() << c.size.sw << "x" << c.size.sh << " -> " << c.size.dw << "x"
                                            << c.size.dh << " strides " << c.srcLuma << "/" << c.srcChroma << " -> "
                                            << c.dstLuma << "/" << c.dstChroma
                                            << (resize == resizeYuv420 ? " vector" : " reference"));
            const SizeCase &z = c.size;
            // The same pixels exist twice: packed with equal strides, and in src with the strides
            // under test. Resizing the packed copy gives the expected bytes without involving
            // unequal strides at all.
            auto packed = randomPicture(z.sw, z.sh, z.sw, kZEImageFormat_NV21, rng);
            GuardedImage src(z.sw, z.sh, c.srcLuma, kZEImageFormat_NV21, c.srcChroma);
            // Random bytes go in first, so the padding holds noise; a row read with the other
            // plane's stride then picks up wrong pixels instead of harmless zeros.
            src.plane0.fillRandom(rng);
            src.plane1.fillRandom(rng);
            for (int y = 0; y < z.sh; ++y) {
                std::copy_n(packed->plane0.data() + y * z.sw, z.sw, src.plane0.data() + y * c.srcLuma);
            }
            // Chroma has half as many rows as luma but the same sw bytes in each: sw / 2 pairs of
            // two bytes.
            for (int y = 0; y < z.sh / 2; ++y) {
                std::copy_n(packed->plane1.data() + y * z.sw, z.sw, src.plane1.data() + y * c.srcChroma);
            }
            GuardedImage expected(z.dw, z.dh, z.dw, kZEImageFormat_NV21);
            GuardedImage dst(z.dw, z.dh, c.dstLuma, kZEImageFormat_NV21, c.dstChroma);
            dst.plane0.fill(0x3C);
            dst.plane1.fill(0x3C);
            ASSERT_EQ(resizeYuv420Ref(&packed->image, &expected.image), 0);
            ASSERT_EQ(resize(&src.image, &dst.image), 0);
            // got is walked with its own stride and want with the packed width dw; bytes past dw
            // must keep the 0x3C fill. A failed ASSERT leaves only this lambda, so the other plane
            // and the guards are still checked.
            auto expectPlane = [&](const GuardedBuffer &got, int stride, const GuardedBuffer &want, int rows) {
                for (int y = 0; y < rows; ++y) {
                    for (int x = 0; x < stride; ++x) {
                        const uint8_t w = x < z.dw ? want.data()[y * z.dw + x] : 0x3C;
                        ASSERT_EQ(got.data()[y * stride + x], w) << "row " << y << " byte " << x;
                    }
                }
            };
            expectPlane(dst.plane0, c.dstLuma, expected.plane0, z.dh);
            expectPlane(dst.plane1, c.dstChroma, expected.plane1, z.dh / 2);
            EXPECT_TRUE(dst.guardsIntact());
            EXPECT_TRUE(src.guardsIntact());
        }
    }
}

// Bands of a YUV resize (luma rows [first, end), chroma rows [first / 2, end / 2)) that tile
// the height give the bytes of the whole resize, on the vector path and on the reference;
// odd bounds are refused without a write. An enlargement (source rows shared by several
// destination rows, bands starting inside such a run) and a reduction.
TEST(ResizeYuv420, RowBandsTileTheWholeResize)
{
    std::mt19937 rng(41);
    using Resize = int (*)(const Image *, Image *, int, int);
    struct Band {
        int first, end;
    };
    for (const SizeCase &c : {SizeCase{256, 256, 600, 600}, SizeCase{300, 310, 96, 88}}) {
        for (const Resize resize : {resizeYuv420Rows, resizeYuv420RowsRef}) {
            SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh
                                            << (resize == resizeYuv420Rows ? " vector" : " reference"));
            auto src = randomPicture(c.sw, c.sh, c.sw + 4, kZEImageFormat_NV21, rng);
            GuardedImage whole(c.dw, c.dh, c.dw + 2, kZEImageFormat_NV21);
            GuardedImage bands(c.dw, c.dh, c.dw + 2, kZEImageFormat_NV21);
            // The padding is never written by a resize but is compared by expectSamePlanes, so
            // both pictures need the same bytes there from the start.
            for (GuardedImage *image : {&whole, &bands}) {
                image->plane0.fill(0);
                image->plane1.fill(0);
            }
            ASSERT_EQ(resizeYuv420Ref(&src->image, &whole.image), 0);
            const int h = c.dh, middle = c.dh / 2 + (c.dh / 2) % 2;
            // The outer bands overshoot and must be cut to the picture. At 600 rows, luma row 30
            // starts a band although rows 29 and 30 both blend source rows 12 and 13, so a band
            // cannot count on rows prepared by its predecessor.
            for (const Band b : {Band{-4, 2}, Band{2, 6}, Band{6, 30}, Band{30, middle}, Band{middle, h - 2},
                                 Band{h - 2, h + 10}}) {
                ASSERT_EQ(resize(&src->image, &bands.image, b.first, b.end), 0) << b.first << ".." << b.end;
            }
            expectSamePlanes(bands, whole);
            // One range has an odd start and the other an odd end, both well inside the height, so
            // parity alone causes the 3.
            for (const Band odd : {Band{1, 8}, Band{2, 9}}) {
                EXPECT_EQ(resize(&src->image, &bands.image, odd.first, odd.end), 3);
            }
            expectSamePlanes(bands, whole);
            // One band alone writes its own rows of each plane and nothing else.
            GuardedImage one(c.dw, c.dh, c.dw + 2, kZEImageFormat_NV21);
            one.plane0.fill(0);
            one.plane1.fill(0);
            // Luma rows 6..30 go with chroma rows 3..15. In the enlargement, chroma rows 2 and 3
            // blend the same two source rows, so this band also begins in the middle of a shared
            // run.
            ASSERT_EQ(resize(&src->image, &one.image, 6, 30), 0);
            const size_t stride = static_cast<size_t>(c.dw) + 2;
            // Rows outside [first, end) must still hold the zero they were filled with; rows
            // inside must match the whole resize. Both planes use the same stride here, so one
            // lambda serves them with different row counts.
            auto expectRows = [&](const GuardedBuffer &plane, const GuardedBuffer &expected, int rows, int first,
                                  int end, const char *name) {
                for (int row = 0; row < rows; ++row) {
                    for (int x = 0; x < c.dw; ++x) {
                        const size_t i = row * stride + x;
                        ASSERT_EQ(plane.data()[i], row >= first && row < end ? expected.data()[i] : 0)
                            << name << " row " << row << " x " << x;
                    }
                }
            };
            expectRows(one.plane0, whole.plane0, h, 6, 30, "luma");
            expectRows(one.plane1, whole.plane1, h / 2, 3, 15, "chroma");
        }
    }
}

}  // namespace
