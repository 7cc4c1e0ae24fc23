// fuzz_kernels over the picture kernels of src/image: the masked blends, the table lookups,
// the colour conversions, the resizes, the turns, the integral image and its box mean, and
// the Image record's create, copy and release.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "image/blend.h"
#include "image/color_convert.h"
#include "image/image.h"
#include "image/integral.h"
#include "image/lut3d.h"
#include "image/resize.h"
#include "kernel_case.h"

namespace zelto::fuzz {
namespace {

// Pictures stay at most kMaxSide a side and kMaxArea pixels, so that a case costs little
// even in the sanitizer builds and under qemu.
constexpr int32_t kMaxSide = 320;
constexpr int64_t kMaxArea = 160 * 160;

// Rows cut so that width x rows stays within the area.
int32_t limitRows(int32_t rows, int32_t width, int64_t area = kMaxArea)
{
    if (width > 0 && rows > 0 && int64_t{width} * rows > area) return static_cast<int32_t>(area / width);
    return rows;
}

size_t pixels(int32_t w, int32_t h) { return w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0; }

Image planeImage(int32_t format, int32_t w, int32_t h, uint8_t *luma, int32_t lumaStride, uint8_t *chroma = nullptr,
                 int32_t chromaStride = 0)
{
    Image image{};
    image.format = format;
    image.width = w;
    image.height = h;
    image.data[0] = luma;
    image.data[1] = chroma;
    image.stride[0] = lumaStride;
    image.stride[1] = chromaStride;
    return image;
}

// An angle of a turn: the two quarter turns mostly, else angles the turns must ignore.
int32_t turnAngle(KernelCase &c)
{
    static const int32_t kOther[8] = {0, 180, -180, 270, -270, 45, 1, INT32_MIN};
    const uint8_t mode = c.in().u8();
    if (mode < 0xC0) return mode % 2 == 0 ? 90 : -90;
    return mode < 0xF8 ? kOther[mode % 8] : c.in().i32();
}

}  // namespace

void fuzzBlend(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    const uint8_t mode = c.in().u8();
    const bool outside = (mode & 1) != 0;
    const int into = (mode >> 1) % 3;  // the output: its own buffer, imageA or imageB
    c.describe("%s w=%d h=%d out=%s", outside ? "outside" : "inside", w, h, into == 0 ? "own" : into == 1 ? "A" : "B");
    const size_t n = pixels(w, h);
    Exact<> a(3 * n), b(3 * n), mask(n);
    c.fill(a);
    c.fill(b);
    c.fill(mask);
    OutputPair<> out = into == 0 ? OutputPair<>(c, 3 * n) : OutputPair<>(into == 1 ? a.data() : b.data(), 3 * n);
    auto kernel = outside ? blendOutsideMask : blendInsideMask;
    auto twin = outside ? blendOutsideMaskRef : blendInsideMaskRef;
    kernel(into == 1 ? out.vector.data() : a.data(), into == 2 ? out.vector.data() : b.data(), out.vector.data(),
           mask.data(), w, h);
    twin(into == 1 ? out.scalar.data() : a.data(), into == 2 ? out.scalar.data() : b.data(), out.scalar.data(),
         mask.data(), w, h);
    out.check(c, "out");
}

void fuzzLut3d(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    const bool inPlace = c.flag();
    c.describe("w=%d h=%d%s", w, h, inPlace ? " in place" : "");
    const size_t n = pixels(w, h);
    Exact<> src(3 * n), table(4913 * 4);
    c.fill(table);
    c.fill(src);
    OutputPair<> out = inPlace ? OutputPair<>(src.data(), 3 * n) : OutputPair<>(c, 3 * n);
    applyLut3d(inPlace ? out.vector.data() : src.data(), out.vector.data(), table.data(), w, h);
    applyLut3dRef(inPlace ? out.scalar.data() : src.data(), out.scalar.data(), table.data(), w, h);
    out.check(c, "dst");
}

void fuzzLut3dGrey(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    const bool inPlace = c.flag();
    c.describe("w=%d h=%d%s", w, h, inPlace ? " in place" : "");
    const size_t n = pixels(w, h);
    Exact<> src(3 * n), table(4913);
    c.fill(table);
    c.fill(src);
    // In place, the one-byte results go to the front of the source's own buffer.
    OutputPair<> out = inPlace ? OutputPair<>(src.data(), 3 * n) : OutputPair<>(c, n);
    applyLut3dGrey(inPlace ? out.vector.data() : src.data(), out.vector.data(), table.data(), w, h);
    applyLut3dGreyRef(inPlace ? out.scalar.data() : src.data(), out.scalar.data(), table.data(), w, h);
    out.check(c, "dst");
}

void fuzzYuvToBgr(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    const bool nv12 = c.flag();
    const int32_t cols = std::max(w, 0), rows = std::max(h, 0);
    const int32_t yStride = cols + c.pad(), uvStride = cols + c.pad(), bgrStride = 3 * cols + c.pad();
    c.describe("%s w=%d h=%d strides y=%d uv=%d bgr=%d", nv12 ? "nv12" : "nv21", w, h, yStride, uvStride, bgrStride);
    Exact<> y(planeBytes(rows, cols, yStride)), uv(planeBytes((rows + 1) / 2, cols, uvStride));
    c.fill(y);
    c.fill(uv);
    OutputPair<> bgr(c, planeBytes(rows, 3 * cols, bgrStride));
    auto kernel = nv12 ? nv12ToBgr : nv21ToBgr;
    auto twin = nv12 ? nv12ToBgrRef : nv21ToBgrRef;
    kernel(y.data(), uv.data(), yStride, uvStride, bgr.vector.data(), bgrStride, w, h);
    twin(y.data(), uv.data(), yStride, uvStride, bgr.scalar.data(), bgrStride, w, h);
    bgr.check(c, "bgr");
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
            const size_t at = static_cast<size_t>(row) * yStride + cols - 1;
            c.expect(y.vector.data()[at] == y.before[at], "an odd last column is left");
        }
    }
}

void fuzzResizeGrey(KernelCase &c)
{
    const int32_t sw = c.side(kMaxSide), sh = limitRows(c.side(kMaxSide), sw);
    const int32_t dw = c.side(kMaxSide), dh = limitRows(c.side(kMaxSide), dw);
    const int32_t srcStride = sw + c.pad(), dstStride = dw + c.pad();
    const uint8_t mode = c.in().u8();
    // Every destination row, or a band whose bounds may lie outside the picture.
    int32_t first = 0, end = dh;
    if (mode % 4 == 1) {
        first = c.range(-4, dh + 4);
        end = c.range(-4, dh + 4);
    }
    const bool noSource = mode % 32 == 30, noDestination = mode % 32 == 31;  // a missing plane 0
    c.describe("%dx%d (stride %d) to %dx%d (stride %d) rows [%d, %d)%s%s", sw, sh, srcStride, dw, dh, dstStride, first,
               end, noSource ? " no source plane" : "", noDestination ? " no destination plane" : "");
    Exact<> srcPlane(planeBytes(sh, sw, srcStride));
    c.fill(srcPlane);
    OutputPair<> dst(c, planeBytes(dh, dw, dstStride));
    const Image src = planeImage(kZEImageFormat_GRAY, sw, sh, noSource ? nullptr : srcPlane.data(), srcStride);
    Image dstVector = planeImage(kZEImageFormat_GRAY, dw, dh, noDestination ? nullptr : dst.vector.data(), dstStride);
    Image dstScalar = planeImage(kZEImageFormat_GRAY, dw, dh, noDestination ? nullptr : dst.scalar.data(), dstStride);
    const int vector = resizeGrey(&src, &dstVector, first, end);
    const int scalar = resizeGreyRef(&src, &dstScalar, first, end);
    c.sameResult("return", vector, scalar);
    dst.check(c, "dst");
    if (vector == 3) c.expect(dst.unchanged(), "a missing plane writes nothing");
    // Rows outside the band stay as they were.
    for (int32_t row = 0; row < dh && dw > 0; ++row) {
        if (row >= std::max(first, 0) && row < end) continue;
        const size_t at = static_cast<size_t>(row) * dstStride;
        c.expect(sameBytes(dst.vector.data() + at, dst.before.data() + at, dw), "rows outside the band are left");
    }
}

void fuzzResizeYuv420(KernelCase &c)
{
    // Even sides mostly (odd ones must be refused).
    const uint8_t parity = c.in().u8();
    auto side = [&](int32_t v, int bit) { return (parity >> bit) % 2 == 0 || parity < 0xC0 ? v & ~1 : v; };
    const int32_t sw = side(c.side(kMaxSide), 0), sh = side(limitRows(c.side(kMaxSide), sw), 1);
    const int32_t dw = side(c.side(kMaxSide), 2), dh = side(limitRows(c.side(kMaxSide), dw), 3);
    const int32_t srcStrides[2] = {sw + c.pad(), sw + c.pad()}, dstStrides[2] = {dw + c.pad(), dw + c.pad()};
    const uint8_t mode = c.in().u8();
    // 0 the whole resize; 1 one band of each; 2 bands of the vector resize that tile the
    // height against the whole reference; 3 a missing plane.
    const int kind = mode % 4;
    int32_t first = 0, end = dh, band = 2;
    if (kind == 1) {
        first = c.range(-4, dh + 4);
        end = c.range(-4, dh + 4);
    } else if (kind == 2) {
        band = 2 * c.range(1, 16);
    }
    const int missing = kind == 3 ? (mode >> 2) % 4 : -1;  // src luma, src chroma, dst luma, dst chroma
    c.describe("%dx%d (strides %d, %d) to %dx%d (strides %d, %d) kind %d rows [%d, %d) band %d missing %d", sw, sh,
               srcStrides[0], srcStrides[1], dw, dh, dstStrides[0], dstStrides[1], kind, first, end, band, missing);
    Exact<> srcLuma(planeBytes(sh, sw, srcStrides[0])), srcChroma(planeBytes(sh / 2, sw, srcStrides[1]));
    c.fill(srcLuma);
    c.fill(srcChroma);
    OutputPair<> luma(c, planeBytes(dh, dw, dstStrides[0])), chroma(c, planeBytes(dh / 2, dw, dstStrides[1]));
    const Image src = planeImage(kZEImageFormat_NV21, sw, sh, missing == 0 ? nullptr : srcLuma.data(), srcStrides[0],
                                 missing == 1 ? nullptr : srcChroma.data(), srcStrides[1]);
    auto dstOf = [&](uint8_t *y, uint8_t *uv) {
        return planeImage(kZEImageFormat_NV21, dw, dh, missing == 2 ? nullptr : y, dstStrides[0],
                          missing == 3 ? nullptr : uv, dstStrides[1]);
    };
    Image dstVector = dstOf(luma.vector.data(), chroma.vector.data());
    Image dstScalar = dstOf(luma.scalar.data(), chroma.scalar.data());
    int vector = 0, scalar = 0;
    if (kind == 1) {
        vector = resizeYuv420Rows(&src, &dstVector, first, end);
        scalar = resizeYuv420RowsRef(&src, &dstScalar, first, end);
    } else if (kind == 2) {
        for (int32_t row = 0; row < dh; row += band) {
            vector = std::max(vector, resizeYuv420Rows(&src, &dstVector, row, std::min(row + band, dh)));
        }
        scalar = resizeYuv420Ref(&src, &dstScalar);
        if (dh <= 0) vector = resizeYuv420Rows(&src, &dstVector, 0, dh);  // no band: the call on no rows
    } else {
        vector = resizeYuv420(&src, &dstVector);
        scalar = resizeYuv420Ref(&src, &dstScalar);
    }
    c.sameResult("return", vector, scalar);
    luma.check(c, "luma");
    chroma.check(c, "chroma");
    if (vector == 3) c.expect(luma.unchanged() && chroma.unchanged(), "a refused resize writes nothing");
}

namespace {

// The destination of a turn: the turned sides, the source's, or any (too small ones must be
// refused).
void turnDestination(KernelCase &c, int32_t w, int32_t h, int32_t &dw, int32_t &dh)
{
    const uint8_t mode = c.in().u8();
    if (mode < 0xA0) {
        dw = h;
        dh = w;
    } else if (mode < 0xC0) {
        dw = w;
        dh = h;
    } else {
        dw = c.side(kMaxSide);
        dh = limitRows(c.side(kMaxSide), dw);
    }
}

}  // namespace

void fuzzRotateQuarter(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    int32_t dw = 0, dh = 0;
    turnDestination(c, w, h, dw, dh);
    const int32_t angle = turnAngle(c);
    const uint8_t missing = c.in().u8() % 32;  // 30: no source plane, 31: no destination plane
    c.describe("%dx%d into %dx%d angle %d missing %u", w, h, dw, dh, angle, missing);
    Exact<> srcPlane(pixels(w, h));
    c.fill(srcPlane);
    OutputPair<> dst(c, pixels(dw, dh));
    const Image src = planeImage(kZEImageFormat_GRAY, w, h, missing == 30 ? nullptr : srcPlane.data(), w);
    Image dstVector = planeImage(kZEImageFormat_GRAY, dw, dh, missing == 31 ? nullptr : dst.vector.data(), dw);
    Image dstScalar = planeImage(kZEImageFormat_GRAY, dw, dh, missing == 31 ? nullptr : dst.scalar.data(), dw);
    rotatePlaneQuarter(&dstVector, &src, angle);
    rotatePlaneQuarterRef(&dstScalar, &src, angle);
    dst.check(c, "dst");
    if ((angle != 90 && angle != -90) || pixels(dw, dh) < pixels(w, h)) {
        c.expect(dst.unchanged(), "other angles and too small destinations do nothing");
    }
}

void fuzzRotateHalf(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    int32_t dw = 0, dh = 0;
    turnDestination(c, w, h, dw, dh);
    c.describe("%dx%d into %dx%d", w, h, dw, dh);
    Exact<> srcPlane(pixels(w, h));
    c.fill(srcPlane);
    OutputPair<> dst(c, pixels(dw, dh));
    const Image src = planeImage(kZEImageFormat_GRAY, w, h, srcPlane.data(), w);
    Image dstVector = planeImage(kZEImageFormat_GRAY, dw, dh, dst.vector.data(), dw);
    Image dstScalar = planeImage(kZEImageFormat_GRAY, dw, dh, dst.scalar.data(), dw);
    rotatePlaneHalf(&dstVector, &src);
    rotatePlaneHalfRef(&dstScalar, &src);
    dst.check(c, "dst");
    if (pixels(dw, dh) < pixels(w, h) || w < 8) c.expect(dst.unchanged(), "a refused half turn does nothing");
}

void fuzzRotateYuv420(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    int32_t dw = 0, dh = 0;
    turnDestination(c, w, h, dw, dh);
    const int32_t angle = turnAngle(c);
    const uint8_t missing = c.in().u8() % 64;  // 60 to 63: one of the four planes is missing
    c.describe("%dx%d into %dx%d angle %d missing %u", w, h, dw, dh, angle, missing);
    // Planes as the turns take them: rows as long as the width, chroma rows of width / 2 pairs.
    Exact<> srcLuma(pixels(w, h)), srcChroma(pixels(w, h / 2));
    c.fill(srcLuma);
    c.fill(srcChroma);
    OutputPair<> luma(c, pixels(dw, dh)), chroma(c, pixels(dw, dh / 2));
    const Image src = planeImage(kZEImageFormat_NV12, w, h, missing == 60 ? nullptr : srcLuma.data(), w,
                                 missing == 61 ? nullptr : srcChroma.data(), w);
    auto dstOf = [&](uint8_t *y, uint8_t *uv) {
        return planeImage(kZEImageFormat_NV12, dw, dh, missing == 62 ? nullptr : y, dw, missing == 63 ? nullptr : uv, dw);
    };
    Image dstVector = dstOf(luma.vector.data(), chroma.vector.data());
    Image dstScalar = dstOf(luma.scalar.data(), chroma.scalar.data());
    rotateYuv420(&dstVector, &src, angle);
    rotateYuv420Ref(&dstScalar, &src, angle);
    luma.check(c, "luma");
    chroma.check(c, "chroma");
    if (angle != 90 && angle != -90) c.expect(luma.unchanged() && chroma.unchanged(), "other angles do nothing");
}

void fuzzIntegral(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    // Rows w + 1 apart mostly, or further; shorter ones must be refused.
    const uint8_t mode = c.in().u8();
    const int64_t length = mode < 0xC0 ? int64_t{w} + 1 : mode < 0xF0 ? int64_t{w} + 1 + c.pad() : int64_t{w} - mode % 4;
    const int32_t rowLength = static_cast<int32_t>(std::max<int64_t>(length, INT32_MIN));
    c.describe("w=%d h=%d rowLength=%d", w, h, rowLength);
    Exact<> src(pixels(w, h));
    c.fill(src);
    const size_t values = h + 1 > 0 && rowLength > 0 ? static_cast<size_t>(h + 1) * static_cast<size_t>(rowLength) : 0;
    OutputPair<int32_t> integral(c, values);
    const int vector = buildIntegral(src.data(), w, h, integral.vector.data(), rowLength);
    const int scalar = buildIntegralRef(src.data(), w, h, integral.scalar.data(), rowLength);
    c.sameResult("return", vector, scalar);
    integral.check(c, "integral");
    if (w < 0 || h < 0 || rowLength < w + 1) c.expect(integral.unchanged(), "a refused shape writes nothing");
}

void fuzzBoxMean(KernelCase &c)
{
    const int32_t w = c.sideOrBelowOne(kMaxSide), h = limitRows(c.sideOrBelowOne(kMaxSide), w);
    // The radii of the vector interior (1 to 4) mostly, else any, or a negative one.
    const uint8_t mode = c.in().u8();
    const int32_t radius = mode < 0xC0 ? mode % 6 : mode < 0xF8 ? c.side(kMaxSide) : -(mode % 8) - 1;
    c.describe("w=%d h=%d radius=%d", w, h, radius);
    Exact<> src(pixels(w, h));
    c.fill(src);
    // The integral of the same sides, as the box mean requires, from the reference.
    Exact<int32_t> integral(w > 0 && h > 0 ? static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1) : 0);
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
    const size_t bytes = packed ? 3 * lumaBytes : yuv ? 3 * lumaBytes / 2 : lumaBytes;
    c.expect(src->width == w && src->height == h && src->format == format && src->stride[0] == stride &&
                 src->stride[1] == stride,
             "the record holds the sides, format and stride");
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
    const std::vector<uint8_t> before(dst->data[0], dst->data[0] + bytes);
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
        c.expect(sameBytes(dst->data[0] + luma, before.data() + luma, lumaBytes - luma),
                 "no luma byte past stride x height");
        if (yuv) {
            const size_t chroma = static_cast<size_t>(src->stride[1]) * h / 2;
            c.expect(sameBytes(dst->data[1], src->data[1], chroma), "the chroma bytes are copied");
        }
    }
    releaseImage(src);
    releaseImage(dst);
}

}  // namespace zelto::fuzz
