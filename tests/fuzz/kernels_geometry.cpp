// fuzz_kernels over the resizes and turns of src/image: grey and YUV 4:2:0 bilinear resizes
// (whole, in bands), quarter turns of planes and YUV images, half turns.
#include <algorithm>
#include <climits>

#include "image/resize.h"
#include "kernel_case.h"

namespace zelto::fuzz {

// Resizes a grey plane with both twins, compares return values and every destination byte, padding
// included, then checks on the vector output what must have stayed untouched.
void fuzzResizeGrey(KernelCase &c)
{
    // The rows are cut by the width read just before, and a side of 0 is possible, in which case
    // the plane has no bytes.
    const int32_t sw = c.side(kMaxSide), sh = limitRows(c.side(kMaxSide), sw);
    const int32_t dw = c.side(kMaxSide), dh = limitRows(c.side(kMaxSide), dw);
    const int32_t srcStride = sw + c.pad(), dstStride = dw + c.pad();
    const uint8_t mode = c.in().u8();
    // Every destination row, or a band whose bounds may lie outside the picture.
    int32_t first = 0, end = dh;
    // Both bounds are drawn independently, so end may lie below first, and such a band covers no
    // row.
    if (mode % 4 == 1) {
        first = c.range(-4, dh + 4);
        end = c.range(-4, dh + 4);
    }
    // 30 and 31 leave remainders 2 and 3 when divided by 4, so a missing plane never meets a band:
    // those cases ask for all rows.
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
        // Skips the rows the band covers after clipping to the picture. For first = -4, end = 3
        // and dh = 10, rows 0 to 2 are skipped and rows 3 to 9 must hold their starting bytes. For
        // first = 5 and end = 2 no row is skipped.
        if (row >= std::max(first, 0) && row < end) continue;
        const size_t at = static_cast<size_t>(row) * dstStride;
        // Looking at the vector output is enough, because the check above has shown the scalar
        // output equal to it.
        c.expect(sameBytes(dst.vector.data() + at, dst.before.data() + at, dw), "rows outside the band are left");
    }
}

// Runs the NV21 resize in one of four ways chosen by mode, and holds both planes and the return
// value to the reference.
void fuzzResizeYuv420(KernelCase &c)
{
    // Even sides mostly (odd ones must be refused).
    const uint8_t parity = c.in().u8();
    // Each side has its own bit, which matters only from 0xC0 up. With parity 0xC5 bits 0 and 2
    // are set, so sw and dw stay as drawn while sh and dh are rounded down to even.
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
        // Bands are 2 to 32 rows high and even, so no band boundary splits the two luma rows that
        // share a chroma row.
        band = 2 * c.range(1, 16);
    }
    // The two bits above the kind pick the plane: mode 11 is kind 3 with 11 >> 2 = 2, the
    // destination luma. For the other kinds -1 matches no plane.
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
            // The last band is shortened to the height: dh = 50 with band = 16 gives bands from 0,
            // 16, 32 and 48, the last of 2 rows. Keeping the largest return value means that a
            // later band returning 0 does not hide a positive code from an earlier one.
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
    // The comparisons above come first, so an untouched pair here means that neither twin wrote
    // before returning 3.
    if (vector == 3) c.expect(luma.unchanged() && chroma.unchanged(), "a refused resize writes nothing");
}

namespace {

// An angle of a turn: the two quarter turns mostly, else angles the turns must ignore.
int32_t turnAngle(KernelCase &c)
{
    // INT32_MIN is included because it has no positive counterpart in 32 bits, so an angle cannot
    // simply be negated.
    static const int32_t kOther[8] = {0, 180, -180, 270, -270, 45, 1, INT32_MIN};
    const uint8_t mode = c.in().u8();
    if (mode < 0xC0) return mode % 2 == 0 ? 90 : -90;
    // Bytes 0xC0 to 0xF7 pick from the table, for example 0xC7 gives index 7. The last eight byte
    // values take a full 32-bit angle from the input, which can still turn out to be 90 or -90.
    return mode < 0xF8 ? kOther[mode % 8] : c.in().i32();
}

// The destination of a turn: the turned sides, the source's, or any (too small ones must be
// refused).
void turnDestination(KernelCase &c, int32_t w, int32_t h, int32_t &dw, int32_t &dh)
{
    // The first two choices pass on the source's sides even when they are 0 or negative; the last
    // one draws sides that are at least 0.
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

// Turns a packed plane by a quarter with both twins. Sides below 1 reach the kernels as they are,
// while pixels() gives their buffers a size of 0.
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
    // The size rule compares pixel counts, not sides: a 10x20 source into 4x50 has room for its
    // 200 pixels, so that case rests on the twins' agreement alone.
    if ((angle != 90 && angle != -90) || pixels(dw, dh) < pixels(w, h)) {
        c.expect(dst.unchanged(), "other angles and too small destinations do nothing");
    }
}

// Same setup as the quarter turn but without an angle or missing planes.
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
    // Widths below 8 must be refused even when the destination is large enough, so a 7x9 source
    // leaves a 7x9 destination as it was. This also covers widths of 0 and below.
    if (pixels(dw, dh) < pixels(w, h) || w < 8) c.expect(dst.unchanged(), "a refused half turn does nothing");
}

// Turns both planes of an NV12 image and compares them. For 90 and -90, written or refused, the
// outcome is judged by the twins' agreement.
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

}  // namespace zelto::fuzz
