// fuzz_kernels over the per-pixel picture kernels of src/image: the masked blends, the table
// lookups, the colour conversions, the integral image and its box mean, and the Image record's
// create, copy and release.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "image/blend.h"
#include "image/color_convert.h"
#include "image/image.h"
#include "image/integral.h"
#include "image/lut3d.h"
#include "kernel_case.h"

namespace zelto::fuzz {

// Each case draws its shape and options from the fuzz input, describes them and fills the sources.
// A kernel and its Ref twin then write to the vector and scalar sides of an OutputPair, which is
// checked at the end. The draws are consumed in order, so moving, adding or removing one changes
// what an existing input exercises. Several cases also allow sides below one and expect refused
// shapes to leave the output alone. The image record case instead compares the record and its
// planes with sizes worked out here.
void fuzzBlend(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    const uint8_t mode = c.in().u8();
    const bool outside = (mode & 1) != 0;
    // Bit 0 has picked the side of the mask and the bits above it pick the output, so mode 5 is an
    // outside blend written over imageB (5 >> 1 = 2).
    const int into = (mode >> 1) % 3;  // the output: its own buffer, imageA or imageB
    c.describe("%s w=%d h=%d out=%s", outside ? "outside" : "inside", w, h, into == 0 ? "own" : into == 1 ? "A" : "B");
    const size_t n = pixels(w, h);
    Exact<> a(3 * n), b(3 * n), mask(n);
    c.fill(a);
    c.fill(b);
    c.fill(mask);
    // An in-place pair starts from a picture's bytes, so it must be built after the fills. Each
    // twin needs its own buffer, or the second would read what the first had already blended.
    OutputPair<> out = into == 0 ? OutputPair<>(c, 3 * n) : OutputPair<>(into == 1 ? a.data() : b.data(), 3 * n);
    auto kernel = outside ? blendOutsideMask : blendInsideMask;
    auto twin = outside ? blendOutsideMaskRef : blendInsideMaskRef;
    kernel(into == 1 ? out.vector.data() : a.data(), into == 2 ? out.vector.data() : b.data(), out.vector.data(),
           mask.data(), w, h);
    twin(into == 1 ? out.scalar.data() : a.data(), into == 2 ? out.scalar.data() : b.data(), out.scalar.data(),
         mask.data(), w, h);
    out.check(c, "out");
}

namespace {

// The colour lookup (4-byte table entries, 3-byte results) or the grey one (1-byte entries
// and results; in place, the results go to the front of the source's own buffer).
void lut3dCase(KernelCase &c, bool grey)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    const bool inPlace = c.flag();
    c.describe("w=%d h=%d%s", w, h, inPlace ? " in place" : "");
    const size_t n = pixels(w, h), outBytes = grey ? n : 3 * n;
    Exact<> src(3 * n), table(grey ? 4913 : 4913 * 4);
    c.fill(table);
    c.fill(src);
    // In place the pair spans all 3 * n source bytes even for grey, whose results take only the
    // first n: 6 pixels give 6 result bytes within a buffer of 18.
    OutputPair<> out = inPlace ? OutputPair<>(src.data(), 3 * n) : OutputPair<>(c, outBytes);
    auto kernel = grey ? applyLut3dGrey : applyLut3d;
    auto twin = grey ? applyLut3dGreyRef : applyLut3dRef;
    kernel(inPlace ? out.vector.data() : src.data(), out.vector.data(), table.data(), w, h);
    twin(inPlace ? out.scalar.data() : src.data(), out.scalar.data(), table.data(), w, h);
    out.check(c, "dst");
}

}  // namespace

void fuzzLut3d(KernelCase &c) { lut3dCase(c, false); }
void fuzzLut3dGrey(KernelCase &c) { lut3dCase(c, true); }

void fuzzYuvToBgr(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    const bool nv12 = c.flag();
    // Only the buffer sizes use the clamped sides; the kernels still get w and h as drawn, to
    // exercise their own refusal.
    const int32_t cols = std::max(w, 0), rows = std::max(h, 0);
    const int32_t yStride = cols + c.pad(), uvStride = cols + c.pad(), bgrStride = 3 * cols + c.pad();
    c.describe("%s w=%d h=%d strides y=%d uv=%d bgr=%d", nv12 ? "nv12" : "nv21", w, h, yStride, uvStride, bgrStride);
    // The chroma rows are rounded up here, so a height of 5 gets 3 of them. A chroma row is as
    // wide as a luma row because it interleaves two channels of half the width.
    Exact<> y(planeBytes(rows, cols, yStride)), uv(planeBytes((rows + 1) / 2, cols, uvStride));
    c.fill(y);
    c.fill(uv);
    OutputPair<> bgr(c, planeBytes(rows, 3 * cols, bgrStride));
    auto kernel = nv12 ? nv12ToBgr : nv21ToBgr;
    auto twin = nv12 ? nv12ToBgrRef : nv21ToBgrRef;
    kernel(y.data(), uv.data(), yStride, uvStride, bgr.vector.data(), bgrStride, w, h);
    twin(y.data(), uv.data(), yStride, uvStride, bgr.scalar.data(), bgrStride, w, h);
    bgr.check(c, "bgr");
    // An odd side refuses the whole picture in this direction: 6 x 3 writes nothing, while 6 x 4
    // is converted.
    if (w <= 0 || w % 2 != 0 || h < 2 || h % 2 != 0) {
        c.expect(bgr.unchanged(), "nothing is written without an even width and an even height of at least 2");
    }
}

void fuzzBgrToYuv(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    const bool nv12 = c.flag();
    const int32_t cols = std::max(w, 0), rows = std::max(h, 0);
    const int32_t bgrStride = 3 * cols + c.pad(), yStride = cols + c.pad(), uvStride = cols + c.pad();
    c.describe("%s w=%d h=%d strides bgr=%d y=%d uv=%d", nv12 ? "nv12" : "nv21", w, h, bgrStride, yStride, uvStride);
    Exact<> bgr(planeBytes(rows, 3 * cols, bgrStride));
    c.fill(bgr);
    // The chroma rows are rounded down, so a height of 5 gets 2 and there is no room for chroma
    // from the odd last row.
    OutputPair<> y(c, planeBytes(rows, cols, yStride)), uv(c, planeBytes(rows / 2, cols, uvStride));
    auto kernel = nv12 ? bgrToNv12 : bgrToNv21;
    auto twin = nv12 ? bgrToNv12Ref : bgrToNv21Ref;
    kernel(bgr.data(), bgrStride, y.vector.data(), uv.vector.data(), yStride, uvStride, w, h);
    twin(bgr.data(), bgrStride, y.scalar.data(), uv.scalar.data(), yStride, uvStride, w, h);
    y.check(c, "y");
    uv.check(c, "uv");
    if (h < 2) c.expect(y.unchanged() && uv.unchanged(), "nothing is written below a height of 2");
    // An odd last row or column stays as it was.
    if (h % 2 != 0 && rows > 0 && cols > 0) {
        const size_t last = static_cast<size_t>(rows - 1) * yStride;
        c.expect(sameBytes(y.vector.data() + last, y.before.data() + last, cols), "an odd last row is left");
    }
    if (w % 2 != 0 && w > 0) {
        for (int32_t row = 0; row < rows; ++row) {
            // The last visible column, not the end of the padded row: with w = 5 and a stride of
            // 8, row 2 gives 2 * 8 + 5 - 1 = 20.
            const size_t at = static_cast<size_t>(row) * yStride + cols - 1;
            c.expect(y.vector.data()[at] == y.before[at], "an odd last column is left");
        }
    }
}

void fuzzIntegral(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    // Rows w + 1 apart mostly, or further; shorter ones must be refused.
    const uint8_t mode = c.in().u8();
    // The last branch gives w down to w - 3, always short of the w + 1 needed: w = 10 with mode
    // 0xF2 gives 8. The sum is made in 64 bits because a very negative w could go below the 32-bit
    // range, which the next line clamps.
    const int64_t length = mode < 0xC0 ? int64_t{w} + 1 : mode < 0xF0 ? int64_t{w} + 1 + c.pad() : int64_t{w} - mode % 4;
    const int32_t rowLength = static_cast<int32_t>(std::max<int64_t>(length, INT32_MIN));
    c.describe("w=%d h=%d rowLength=%d", w, h, rowLength);
    Exact<> src(pixels(w, h));
    c.fill(src);
    // Shapes without rows or row length get an empty buffer, since a negative factor cast to
    // size_t would become huge. The integral has one row more than the picture, so h = 4 with
    // rowLength 11 needs 55 values.
    const size_t values = h + 1 > 0 && rowLength > 0 ? static_cast<size_t>(h + 1) * static_cast<size_t>(rowLength) : 0;
    OutputPair<int32_t> integral(c, values);
    const int vector = buildIntegral(src.data(), w, h, integral.vector.data(), rowLength);
    const int scalar = buildIntegralRef(src.data(), w, h, integral.scalar.data(), rowLength);
    c.sameResult("return", vector, scalar);
    integral.check(c, "integral");
    // A side of zero is not among the refused shapes here, unlike in the box mean below.
    if (w < 0 || h < 0 || rowLength < w + 1) c.expect(integral.unchanged(), "a refused shape writes nothing");
}

void fuzzBoxMean(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    // The radii of the vector interior (1 to 4) mostly, else any, or a negative one.
    const uint8_t mode = c.in().u8();
    // mode % 6 gives 0 to 5, which takes in the radius on either side of the vector range. Modes
    // from 0xF8 give -1 to -8.
    const int32_t radius = mode < 0xC0 ? mode % 6 : mode < 0xF8 ? c.side(kMaxSide) : -(mode % 8) - 1;
    c.describe("w=%d h=%d radius=%d", w, h, radius);
    Exact<> src(pixels(w, h));
    c.fill(src);
    // The integral of the same sides, as the box mean requires, from the reference.
    Exact<int32_t> integral(w > 0 && h > 0 ? static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1) : 0);
    // Both twins read this one integral, so a mismatch in dst comes from the box mean and not from
    // the vector integral.
    if (w > 0 && h > 0) buildIntegralRef(src.data(), w, h, integral.data(), w + 1);
    OutputPair<> dst(c, pixels(w, h));
    const int vector = boxMean(dst.vector.data(), w, h, radius, integral.data());
    const int scalar = boxMeanRef(dst.scalar.data(), w, h, radius, integral.data());
    c.sameResult("return", vector, scalar);
    dst.check(c, "dst");
    if (w <= 0 || h <= 0 || radius < 0) c.expect(dst.unchanged(), "a refused shape writes nothing");
}

// No twin here: createImage must give planes of the bytes that the format needs (under
// AddressSanitizer the fill below reaches the last of them), refuse other formats, and
// copyImage must move the header and the pixels of the formats it copies.
void fuzzImageRecord(KernelCase &c)
{
    static const int32_t kFormats[10] = {kZEImageFormat_Packed24, kZEImageFormat_BGR24, kZEImageFormat_GRAY,
                                         kZEImageFormat_NV12,     kZEImageFormat_NV21,  0,
                                         3,                       19,                   26,
                                         -1};
    const uint8_t pick = c.in().u8();
    // 0xF0 is a multiple of 10, so the 240 lower picks choose each table entry equally often, 24
    // times. The rest take any 32-bit value as the format.
    const int32_t format = pick < 0xF0 ? kFormats[pick % 10] : c.in().i32();
    const int32_t w = c.side(kMaxSide), h = limitRows(c.side(kMaxSide), w);
    const int32_t stride = w + c.pad();
    c.describe("format %d w=%d h=%d stride=%d", format, w, h, stride);
    const bool yuv = isYuv420(format);
    const bool packed = format == kZEImageFormat_Packed24 || format == kZEImageFormat_BGR24;
    Image *src = createImage(w, h, stride, format);
    if (!yuv && !packed && format != kZEImageFormat_GRAY) {
        c.expect(src == nullptr, "an unsupported format gives no image");
        return;
    }
    c.expect(src != nullptr && src->data[0] != nullptr, "a supported format gives an image");
    const size_t lumaBytes = static_cast<size_t>(stride) * h;
    // With a stride of 8 and 4 rows the luma is 32 bytes, a packed picture 96 and a 4:2:0 one 48,
    // half as much again for the chroma.
    const size_t bytes = packed ? 3 * lumaBytes : yuv ? 3 * lumaBytes / 2 : lumaBytes;
    c.expect(src->width == w && src->height == h && src->format == format && src->stride[0] == stride &&
                 src->stride[1] == stride,
             "the record holds the sides, format and stride");
    // The fill below relies on this: it covers both planes in one run from data[0].
    c.expect(!yuv || src->data[1] == src->data[0] + lumaBytes, "chroma follows the luma plane");
    c.fill(src->data[0], bytes);

    // The copy follows the source's strides, which may be below the ones it was made with.
    if (c.flag()) {
        src->stride[0] = c.range(0, stride);
        src->stride[1] = c.range(0, stride);
    }
    Image *dst = createImage(w, h, stride, format);
    c.expect(dst != nullptr, "a second image of the same shape");
    c.fill(dst->data[0], bytes);
    // Taken after the destination's own fill and before the copy, so that bytes copyImage must
    // leave can be told from those it writes.
    const std::vector<uint8_t> before(dst->data[0], dst->data[0] + bytes);
    // Kept because copyImage takes over the source's header: had it taken the plane pointers too,
    // both records would refer to the same memory when released.
    uint8_t *const planes[2] = {dst->data[0], dst->data[1]};
    copyImage(dst, src);
    c.expect(dst->width == src->width && dst->height == src->height && dst->format == src->format &&
                 std::memcmp(dst->stride, src->stride, sizeof dst->stride) == 0,
             "the copy takes the header");
    c.expect(dst->data[0] == planes[0] && dst->data[1] == planes[1], "the copy keeps the destination's planes");
    if (packed) {
        c.expect(sameBytes(dst->data[0], before.data(), bytes), "packed pictures copy the header only");
    } else {
        const size_t luma = static_cast<size_t>(src->stride[0]) * h;
        c.expect(sameBytes(dst->data[0], src->data[0], luma), "the luma bytes are copied");
        // The range ends at lumaBytes because the chroma plane starts there. With the stride
        // lowered from 8 to 6 and 4 rows, 24 bytes are copied and the 8 after them must stay.
        c.expect(sameBytes(dst->data[0] + luma, before.data() + luma, lumaBytes - luma),
                 "no luma byte past stride x height");
        if (yuv) {
            // The product is halved last, so an odd height counts half a row: a stride of 6 and 5
            // rows give 15 bytes, not 12.
            const size_t chroma = static_cast<size_t>(src->stride[1]) * h / 2;
            c.expect(sameBytes(dst->data[1], src->data[1], chroma), "the chroma bytes are copied");
        }
    }
    releaseImage(src);
    releaseImage(dst);
}

}  // namespace zelto::fuzz
