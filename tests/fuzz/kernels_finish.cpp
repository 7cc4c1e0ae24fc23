// fuzz_kernels over the kernels that put the retouch back into the frame: the add-back row and
// the frame finish's fused add-back with its row upscales, the change marks, and the detail
// restoration of a face (raw weight, detail add-back row, the whole-crop weight and add-back).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "aiskin/box_means.h"
#include "aiskin/detail_kernels.h"
#include "aiskin/detail_restore.h"
#include "image/integral.h"
#include "image/resize.h"
#include "image/row_upscale.h"
#include "kernel_case.h"
#include "output/add_back.h"
#include "output/change_marks.h"

namespace zelto::fuzz {

// Runs both twins over one row of n bytes, where n may be 0. In place, each output starts as a
// copy of s and is also passed as the source, so each twin reads its own copy and never sees what
// the other wrote. Weight bytes are filled even for the unweighted case, which passes a null
// weight instead.
void fuzzAddBackRow(KernelCase &c)
{
    const int32_t n = c.side(kMaxCount);
    const bool weighted = c.flag(), inPlace = c.flag();
    c.describe("n=%d%s%s", n, weighted ? " weighted" : "", inPlace ? " out = s" : "");
    Exact<> s(n), u1(n), u2(n), weight(n);
    c.fill(s);
    c.fill(u1);
    // The second row is made from the first, so most pairs agree or differ by little; two
    // independent random rows would seldom reach the path for equal bytes.
    c.fillNear(u2.data(), u1.data(), n);
    c.fill(weight);
    OutputPair<> out = inPlace ? OutputPair<>(s.data(), n) : OutputPair<>(c, n);
    addBackRow(inPlace ? out.vector.data() : s.data(), u1.data(), u2.data(), weighted ? weight.data() : nullptr,
               out.vector.data(), n);
    addBackRowRef(inPlace ? out.scalar.data() : s.data(), u1.data(), u2.data(), weighted ? weight.data() : nullptr,
                  out.scalar.data(), n);
    out.check(c, "out");
}

// The fused add-back of the frame finish: rows of the upscaled change blended as they are used
// (RowUpscale::selectChange, addBackBand) over bands of rows that share their pairs, against its reference
// (addBackBandRef); the upscaled rows against the pictures of the reference resize, and the
// output within 1 of the reference row add-back of those pictures.
void fuzzAddBackUpscaled(KernelCase &c)
{
    const bool chroma = c.flag();
    const uint8_t mode = c.in().u8();
    // Each option takes one bit of mode, and the weight bit counts for luma only. Mode 11 (binary
    // 01011) on luma is weighted, in place and warm, with single-row bands and a column range read
    // from the input.
    const bool weighted = !chroma && (mode & 1) != 0, inPlace = (mode & 2) != 0, pairs = (mode & 4) != 0;
    const bool warm = (mode & 8) != 0, wholeRow = (mode & 16) != 0;
    // Chroma planes of NV21 pictures, whose sides the frame finish keeps even.
    const int32_t even = chroma ? ~1 : ~0;
    // The maximum comes after the mask, because the mask can turn 1 into 0: a chroma side of 71
    // becomes 70, and 1 becomes 0 and then 2. No plane is therefore empty, and a chroma plane has
    // at least one row.
    const int32_t sw = std::max(c.side(96) & even, 2), sh = std::max(limitRows(c.side(96), sw) & even, 2);
    // Rows are cut by area before being made even: a frame 320 wide keeps at most 25600 / 320 = 80
    // rows.
    const int32_t fw = std::max(c.side(kMaxSide) & even, 2), fh = std::max(limitRows(c.side(kMaxSide), fw) & even, 2);
    const int32_t ww = std::max(c.side(96), 1), wh = std::max(c.side(96), 1);
    const int32_t smallStride = sw + c.pad(), weightStride = ww + c.pad(), frameStride = fw + c.pad();
    // The end is drawn from [from, fw], so the range is never reversed but may be empty. Columns
    // count bytes, for chroma as well.
    const int32_t from = wholeRow ? 0 : c.range(0, fw), to = wholeRow ? fw : c.range(from, fw);
    // An NV21 chroma plane has half the rows of the luma plane but just as many bytes in a row, so
    // only the row counts are halved and the widths stand for both planes.
    const int32_t smallRows = chroma ? sh / 2 : sh, rows = chroma ? fh / 2 : fh;
    c.describe("%s small %dx%d (stride %d) frame %dx%d (stride %d) weight %s%dx%d columns [%d, %d)%s%s%s",
               chroma ? "chroma" : "luma", sw, sh, smallStride, fw, fh, frameStride, weighted ? "" : "none ", ww, wh,
               from, to, inPlace ? " in place" : "", pairs ? " row pairs" : "", warm ? " warm" : "");
    // The last row carries no stride padding: 3 rows of 6 bytes at stride 8 take 2 * 8 + 6 = 22
    // bytes, so a read past the last pixel leaves the buffer.
    Exact<> before(planeBytes(smallRows, sw, smallStride)), after(before.count());
    Exact<> weightSmall(weighted ? planeBytes(wh, ww, weightStride) : 0), frame(planeBytes(rows, fw, frameStride));
    c.fill(before);
    c.fillNear(after.data(), before.data(), after.count());
    c.fill(weightSmall);
    c.fill(frame);
    // Bytes outside the column range, and those between rows, also start equal in both outputs, so
    // the final comparison covers them too.
    OutputPair<> out = inPlace ? OutputPair<>(frame.data(), frame.count()) : OutputPair<>(c, frame.count());

    // The reference: whole upscaled pictures, then the add-back of each row's columns.
    const size_t big = static_cast<size_t>(fw) * rows;
    std::vector<uint8_t> up1(big), up2(big), upWeight(weighted ? big : 0);
    // Upscales one packed or strided plane to fw bytes by `rows` rows. Its parameter `to` is the
    // destination and hides the column end of the same name.
    auto upscale = [&](const uint8_t *plane, int32_t w, int32_t h, int32_t stride, std::vector<uint8_t> &to) {
        if (chroma) {
            // The reference resize takes whole NV21 pictures, so the chroma plane gets a zeroed
            // luma plane of twice its rows. Only the chroma result is used; its stride is fw,
            // since greyImage sets the second stride to the first.
            std::vector<uint8_t> lumaIn(pixels(w, 2 * h)), lumaOut(pixels(fw, fh));
            Image src = greyImage(w, 2 * h, lumaIn.data(), w), dst = greyImage(fw, fh, lumaOut.data(), fw);
            src.format = dst.format = kZEImageFormat_NV21;
            src.data[1] = const_cast<uint8_t *>(plane);
            src.stride[1] = stride;
            dst.data[1] = to.data();
            resizeYuv420Ref(&src, &dst);
        } else {
            const Image src = greyImage(w, h, const_cast<uint8_t *>(plane), stride);
            Image dst = greyImage(fw, rows, to.data(), fw);
            resizeGreyRef(&src, &dst, 0, rows);
        }
    };
    upscale(before.data(), sw, smallRows, smallStride, up1);
    upscale(after.data(), sw, smallRows, smallStride, up2);
    if (weighted) {
        const Image src = greyImage(ww, wh, weightSmall.data(), weightStride);
        Image dst = greyImage(fw, rows, upWeight.data(), fw);
        resizeGreyRef(&src, &dst, 0, rows);
    }
    // This copy has to be taken before the scalar run overwrites its output. It keeps the starting
    // bytes outside the columns, which lets the later tolerance check walk the whole buffer.
    Exact<> whole(out.scalar.count());
    for (size_t i = 0; i < whole.count(); ++i) whole.data()[i] = out.scalar.data()[i];
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t *o = whole.data() + static_cast<size_t>(y) * frameStride;
        // The upscaled pictures are packed while the frame has its stride: with fw 10, frameStride
        // 12 and from 3, row 2 starts at 23 in the pictures and at 27 in the frame.
        const size_t at = static_cast<size_t>(y) * fw + from;
        addBackRowRef((inPlace ? o : frame.data() + static_cast<size_t>(y) * frameStride) + from, up1.data() + at,
                      up2.data() + at, weighted ? upWeight.data() + at : nullptr, o + from, to - from);
    }

    const RowUpscale::Plane plane = chroma ? RowUpscale::Plane::kChroma : RowUpscale::Plane::kLuma;
    // These live outside the lambda, so the scalar run configures objects that the vector run has
    // already used.
    RowUpscale u1, u2, change, uw;
    if (warm) {
        // A run on other pictures of the same sizes first: a new configuration must drop the
        // rows held from it.
        Exact<> other(before.count());
        c.fill(other);
        u1.configure(plane, sw, smallRows, fw, rows);
        u2.configure(plane, sw, smallRows, fw, rows);
        Exact<> scratch(fw);
        for (int32_t y = 0; y < rows; y += 3) {
            u1.select(other.data(), smallStride, y);
            u2.select(other.data(), smallStride, y);
            u1.writeRow(0, fw, u1.weightOf(y), scratch.data());
        }
    }
    using Band = void (*)(const RowUpscale &, const RowUpscale &, const RowUpscale *, const BandRows &, int32_t,
                          int32_t);
    // Walks the frame in bands and hands each to the given kernel. The upscale checks do not
    // depend on the kernel, so they are asked for in one run only.
    auto run = [&](Band kernel, uint8_t *output, bool checkRows) {
        u1.configure(plane, sw, smallRows, fw, rows);
        u2.configure(plane, sw, smallRows, fw, rows);
        change.configure(plane, sw, smallRows, fw, rows);
        if (weighted) uw.configure(RowUpscale::Plane::kLuma, ww, wh, fw, rows);
        Exact<> weightRow(fw), upscaled(fw);
        std::vector<int16_t> taps(static_cast<size_t>(kBandTaps) * rows);
        // There is no step in the loop header: y moves on by the band's row count at the end, and
        // that count is at least 1.
        for (int32_t y = 0; y < rows;) {
            u1.select(before.data(), smallStride, y, from, to);
            u2.select(after.data(), smallStride, y, from, to);
            change.selectChange(before.data(), after.data(), smallStride, y, from, to);
            if (weighted) uw.select(weightSmall.data(), weightStride, y, from, to);
            bool changeRows = true;
            // The check starts at the multiple of 16 at or below the first column (from 37 gives
            // 32), so the change rows must hold valid values from there on.
            for (int32_t x = from & ~15; x < to; ++x) {
                // The difference of the two upscales is divided by 256 and rounded to nearest,
                // halves upward: 300 gives 428 >> 8 = 1, 127 gives 0, 128 gives 1 and -129 gives
                // -1.
                changeRows = changeRows && change.changeTop()[x] == (u2.top()[x] - u1.top()[x] + 128) >> 8 &&
                             change.changeBottom()[x] == (u2.bottom()[x] - u1.bottom()[x] + 128) >> 8;
            }
            c.expect(changeRows, "the change rows are those of the two upscales' rows");
            int32_t count = 1;
            // A band grows only while the next row draws on the same source rows in every upscale
            // in use. The weight picture has its own height, so it can end a band earlier than the
            // change does. Without the pairs option each band is one row.
            while (pairs && y + count < rows && u1.usesCurrentPair(y + count) && u2.usesCurrentPair(y + count) &&
                   (!weighted || uw.usesCurrentPair(y + count))) {
                ++count;
            }
            const RowUpscale *upscales[3] = {&u1, &change, weighted ? &uw : nullptr};
            // The previous weights restart at 0 for each band, so the first row's step is its full
            // weight.
            int last[3] = {0, 0, 0};
            for (int32_t r = 0; r < count; ++r) {
                const size_t row = static_cast<size_t>(y + r);
                for (int k = 0; k < 3; ++k) {
                    const int wy = upscales[k] != nullptr ? upscales[k]->weightOf(y + r) : 0;
                    // Each upscale has two values per row: the step from the previous row's
                    // weight, and 128 times the weight itself. Weights 10, 30 and 50 give steps
                    // 10, 20, 20 and products 1280, 3840, 6400. The product fits int16_t up to a
                    // weight of 255 (32640). An absent weight picture leaves its two values at 0.
                    taps[kBandTaps * r + 2 * k] = static_cast<int16_t>(wy - last[k]);
                    taps[kBandTaps * r + 2 * k + 1] = static_cast<int16_t>(128 * wy);
                    last[k] = wy;
                }
                if (!checkRows) continue;
                if (weighted) {
                    // writeRow puts column `from` at the start of its buffer, so the expected row
                    // is offset by `from` and the written one is not.
                    uw.writeRow(from, to, uw.weightOf(y + r), weightRow.data());
                    c.same("upscaled weight row", weightRow.data(), upWeight.data() + row * fw + from, to - from);
                }
                // Each upscale's row on its own, as resizeGrey and resizeYuv420 make it.
                u1.writeRow(from, to, u1.weightOf(y + r), upscaled.data());
                c.same("upscaled row before", upscaled.data(), up1.data() + row * fw + from, to - from);
                u2.writeRow(from, to, u2.weightOf(y + r), upscaled.data());
                c.same("upscaled row after", upscaled.data(), up2.data() + row * fw + from, to - from);
            }
            uint8_t *o = output + static_cast<size_t>(y) * frameStride;
            // In place, source and output are the same rows of this run's own output, not of the
            // shared frame.
            const BandRows band{inPlace ? o : frame.data() + static_cast<size_t>(y) * frameStride, frameStride, o,
                                frameStride, taps.data(), count};
            kernel(u1, change, weighted ? &uw : nullptr, band, from, to);
            y += count;
        }
    };
    run(&addBackBand, out.vector.data(), true);
    run(&addBackBandRef, out.scalar.data(), false);
    out.check(c, "out");
    bool near = true;
    // Testing the scalar output is enough, as the check above has just shown the vector output
    // equal to it. Exact equality is not asked for: the band blends a change rounded on its own,
    // the row add-back two upscaled rows already rounded to bytes.
    for (size_t i = 0; i < whole.count(); ++i) near = near && std::abs(out.scalar.data()[i] - whole.data()[i]) <= 1;
    c.expect(near, "the output is within 1 of the row add-back of the whole-picture upscales");
}

// Compares the marks and the returned flag of both twins for two rows that mostly agree, so that
// unmarked blocks occur as well as marked ones.
void fuzzChangeMarks(KernelCase &c)
{
    const int32_t n = c.side(kMaxCount);
    const bool weighted = c.flag();
    c.describe("n=%d%s", n, weighted ? " weighted" : "");
    Exact<> a(n), b(n), weight(n);
    c.fill(a);
    c.fillNear(b.data(), a.data(), n);
    c.fill(weight);
    // One mark per started block: n = 0 gives none, n = 1 gives one, and n = kMarkBlock + 1 gives
    // two. The marks start with bytes from the input, so a twin that skips a mark the other writes
    // tends to show.
    OutputPair<> marks(c, (static_cast<size_t>(n) + kMarkBlock - 1) / kMarkBlock);
    const bool vector = markChangedBlocks(a.data(), b.data(), weighted ? weight.data() : nullptr, marks.vector.data(), n);
    const bool scalar =
        markChangedBlocksRef(a.data(), b.data(), weighted ? weight.data() : nullptr, marks.scalar.data(), n);
    c.sameResult("any block marked", vector, scalar);
    marks.check(c, "marks");
}

// Compares the raw weights of two strided planes; the output is packed at w bytes a row. A side of
// 0 gives empty buffers and still calls both twins.
void fuzzRawDetailWeight(KernelCase &c)
{
    const int32_t w = c.side(kMaxSide), h = limitRows(c.side(kMaxSide), w);
    const int32_t beforeStride = w + c.pad(), afterStride = w + c.pad();
    c.describe("w=%d h=%d strides %d, %d", w, h, beforeStride, afterStride);
    Exact<> before(planeBytes(h, w, beforeStride)), after(planeBytes(h, w, afterStride));
    c.fill(before);
    // This fill also covers the bytes between rows, which the row-by-row copies below leave alone.
    c.fill(after);
    // Mostly small differences, which give weights above 0.
    const uint8_t rate = c.in().u8();
    // The copy goes row by row because the two planes may have different strides; the rate is read
    // once so that all rows differ about equally often.
    for (int32_t y = 0; y < h; ++y) {
        c.fillNear(after.data() + static_cast<size_t>(y) * afterStride, before.data() + static_cast<size_t>(y) * beforeStride,
                   w, rate);
    }
    const uint8_t top = static_cast<uint8_t>(c.range(0, 166));
    OutputPair<> out(c, pixels(w, h));
    rawDetailWeight(before.data(), beforeStride, after.data(), afterStride, out.vector.data(), w, h, top);
    rawDetailWeightRef(before.data(), beforeStride, after.data(), afterStride, out.scalar.data(), w, h, top);
    out.check(c, "out");
}

// Compares the row kernel on its own; fuzzAddBackDetail relies on the same reference row for whole
// planes.
void fuzzAddBackDetailRow(KernelCase &c)
{
    const int32_t n = c.side(kMaxCount);
    c.describe("count=%d", n);
    Exact<> u(n), l(n), t(n);
    c.fill(u);
    c.fillNear(l.data(), u.data(), n);
    c.fill(t);
    OutputPair<> o(c, n);
    addBackDetailRow(u.data(), l.data(), t.data(), o.vector.data(), n);
    addBackDetailRowRef(u.data(), l.data(), t.data(), o.scalar.data(), n);
    o.check(c, "o");
}

// The local texture of one crop plane from the reference kernels: the plane packed, its
// 3 x 3 mean, |plane - mean| and that difference's mean of radius 4.
void referenceTexture(const uint8_t *plane, int32_t stride, int32_t n, uint8_t *out, uint8_t *temp, int32_t *integral)
{
    for (int32_t y = 0; y < n; ++y) {
        std::copy_n(plane + static_cast<size_t>(y) * stride, n, out + static_cast<size_t>(y) * n);
    }
    // The integral has one more row and column than the plane, hence its stride of n + 1.
    buildIntegralRef(out, n, n, integral, n + 1);
    // The mean goes to temp because the packed plane in out is still needed for the difference.
    boxMeanRef(temp, n, n, 1, integral);
    absDifferenceRef(out, temp, out, n * n);
    // The sums are built anew from the differences. The mean after it reads only these sums, so it
    // can overwrite out.
    buildIntegralRef(out, n, n, integral, n + 1);
    boxMeanRef(out, n, n, 4, integral);
}

// The weight of a crop pair at a level against the reference raw weight, the cap by the local
// texture before and after, and the box mean of radius 4.
void fuzzDetailWeight(KernelCase &c)
{
    // The crop is square, and 160 x 160 is exactly kMaxArea, so the cap does the work of
    // limitRows.
    const int32_t n = std::min(c.side(kMaxSide), 160);
    const int32_t beforeStride = n + c.pad(), afterStride = n + c.pad();
    c.describe("n=%d strides %d, %d", n, beforeStride, afterStride);
    Exact<> beforePlane(planeBytes(n, n, beforeStride)), afterPlane(planeBytes(n, n, afterStride));
    c.fill(beforePlane);
    const uint8_t rate = c.in().u8();
    for (int32_t y = 0; y < n; ++y) {
        c.fillNear(afterPlane.data() + static_cast<size_t>(y) * afterStride,
                   beforePlane.data() + static_cast<size_t>(y) * beforeStride, n, rate);
    }
    const size_t area = pixels(n, n), sums = static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1);
    // The scratch holds three packed planes: the raw weight, then the texture after, then the
    // texture before. For n = 100 they start at 0, 10000 and 20000.
    OutputPair<> weight(c, area), scratch(c, 3 * area);
    // The box means' scratch holds what each processor's way of summing leaves: not compared.
    std::vector<int32_t> vectorSums(std::max<size_t>(sums, boxScratchCount(n, n))), scalarSums(sums);
    const Image before = greyImage(n, n, beforePlane.data(), beforeStride);
    const Image after = greyImage(n, n, afterPlane.data(), afterStride);
    const int32_t level = c.range(0, 100), faceWidth = c.range(0, 4 * n);
    // The reference takes these two limits from the library's own functions; what is rebuilt here
    // is the work done with them.
    const uint8_t top = detailWeightTop(level), base = detailWeightBase(level, faceWidth, n);
    buildDetailWeight(&before, &after, level, faceWidth, weight.vector.data(), scratch.vector.data(),
                      vectorSums.data());
    uint8_t *raw = scratch.scalar.data();
    // Both textures borrow the raw weight's plane as their temporary, so they have to be finished
    // before the raw weight is written there.
    referenceTexture(beforePlane.data(), beforeStride, n, raw + 2 * area, raw, scalarSums.data());
    referenceTexture(afterPlane.data(), afterStride, n, raw + area, raw, scalarSums.data());
    rawDetailWeightRef(beforePlane.data(), beforeStride, afterPlane.data(), afterStride, raw, n, n, top);
    // The cap works on the raw weight in place, and the box mean below is then taken of the capped
    // values.
    limitDetailWeightRef(raw, raw + 2 * area, raw + area, base, top, static_cast<int32_t>(area));
    buildIntegralRef(raw, n, n, scalarSums.data(), n + 1);
    boxMeanRef(weight.scalar.data(), n, n, 4, scalarSums.data());
    // All three scratch planes must match, so buildDetailWeight and this reference have to keep
    // the same layout. Checking them first reports a wrong intermediate before the weight made
    // from it.
    scratch.check(c, "raw weight and textures");
    weight.check(c, "weight");
}

// The add-back of a face's detail, luma and chroma, against the reference row of each plane
// row: luma row y with weight row y, chroma row j with weight row 2 j.
void fuzzAddBackDetail(KernelCase &c)
{
    const int32_t w = c.side(kMaxSide), h = limitRows(c.side(kMaxSide), w);
    const int32_t unStrides[2] = {w + c.pad(), w + c.pad()}, outStrides[2] = {w + c.pad(), w + c.pad()};
    c.describe("%dx%d strides unretouched %d, %d out %d, %d", w, h, unStrides[0], unStrides[1], outStrides[0],
               outStrides[1]);
    // Half the rows, rounded down: a height of 5 has 2 chroma rows, which use weight rows 0 and 2.
    // Row 2 j therefore stays inside the weight plane for odd heights too.
    const int32_t planeRows[2] = {h, h / 2};
    Exact<> unY(planeBytes(h, w, unStrides[0])), unUv(planeBytes(h / 2, w, unStrides[1]));
    Exact<> lowY(pixels(w, h)), lowUv(pixels(w, h / 2)), weight(pixels(w, h));
    c.fill(unY);
    c.fill(unUv);
    c.fill(lowY);
    c.fill(lowUv);
    c.fill(weight);
    OutputPair<> outY(c, planeBytes(h, w, outStrides[0])), outUv(c, planeBytes(h / 2, w, outStrides[1]));
    // Builds on a grey record, whose format, second plane and second stride must all be replaced
    // to make it NV21.
    auto nv21 = [&](uint8_t *y, uint8_t *uv, const int32_t strides[2]) {
        Image image = greyImage(w, h, y, strides[0]);
        image.format = kZEImageFormat_NV21;
        image.data[1] = uv;
        image.stride[1] = strides[1];
        return image;
    };
    const int32_t lowStrides[2] = {w, w};
    const Image unretouched = nv21(unY.data(), unUv.data(), unStrides), low = nv21(lowY.data(), lowUv.data(), lowStrides);
    Image outVector = nv21(outY.vector.data(), outUv.vector.data(), outStrides);
    addBackDetail(&unretouched, &outVector, &low, weight.data());
    Image outScalar = nv21(outY.scalar.data(), outUv.scalar.data(), outStrides);
    for (int p = 0; p < 2; ++p) {
        for (int32_t y = 0; y < planeRows[p]; ++y) {
            // The low-pass planes and the weight are packed at w, while the unretouched and output
            // planes each use their own stride.
            addBackDetailRowRef(unretouched.data[p] + static_cast<size_t>(y) * unStrides[p],
                                low.data[p] + static_cast<size_t>(y) * w,
                                weight.data() + static_cast<size_t>(p == 0 ? y : 2 * y) * w,
                                outScalar.data[p] + static_cast<size_t>(y) * outStrides[p], w);
        }
    }
    // The whole planes are compared, so a vector write into the bytes between rows shows up as
    // well.
    outY.check(c, "luma");
    outUv.check(c, "chroma");
}

}  // namespace zelto::fuzz
