// Bilinear resizes and quarter/half turns of byte planes and YUV 4:2:0 semi-planar images.
#pragma once

#include <vector>

#include "image/resize_rows.h"
#include "zelto_glimra.h"

namespace zelto {

// Resizes plane 0 of src into destination rows [firstRow, endRow) of dst.
// 0 done, 3 a plane 0 is missing, 5 out of memory.
int resizeGrey(const Image *src, Image *dst, int firstRow, int endRow);

// Resizes both planes of a YUV 4:2:0 image. Each image's luma rows lie stride[0] apart and its
// chroma rows stride[1] apart (a host frame's two strides may differ). 0 done (also when the
// chroma is skipped for lack of memory), 3 a plane is missing or a side is odd.
int resizeYuv420(const Image *src, Image *dst);
// The same for a band of the destination: luma rows [firstRow, endRow) and chroma rows
// [firstRow / 2, endRow / 2), both bounds even; bands that tile the height give the bytes of
// the whole resize.
int resizeYuv420Rows(const Image *src, Image *dst, int firstRow, int endRow);
// The column tables of YUV 4:2:0 resizes from one width to another, built once and then read
// by every band of those resizes, on any thread.
class ResizeColumns {
public:
    // Room for destination widths up to maxWidth, so that later widths allocate nothing.
    void reserve(int maxWidth);
    // Builds the tables for srcWidth -> dstWidth (both even) unless they are those already.
    void prepare(int srcWidth, int dstWidth);
    int srcWidth() const { return srcWidth_; }
    int dstWidth() const { return dstWidth_; }
    const resize_rows::ColumnTaps &luma() const { return luma_; }
    const resize_rows::ColumnTaps &chroma() const { return chroma_; }

private:
    std::vector<uint16_t> store_;
    resize_rows::ColumnTaps luma_{}, chroma_{};
    int srcWidth_ = 0, dstWidth_ = 0;
};
// resizeYuv420Rows with the tables of `columns`, which were prepared for the two widths
// (3 when they were not).
int resizeYuv420RowsWith(const ResizeColumns &columns, const Image *src, Image *dst, int firstRow, int endRow);

// The chroma plane of resizeYuv420 alone, for a caller that fills the luma another way.
int resizeChroma420(const Image *src, Image *dst);

// Quarter turn (angle 90 clockwise, -90 counter-clockwise) of both planes; other angles do nothing.
void rotateYuv420(Image *dst, const Image *src, int angle);
void rotatePlaneQuarter(Image *dst, const Image *src, int angle);
void rotatePlaneHalf(Image *dst, const Image *src);

// Plain scalar versions of the operations above, computed pixel by pixel from the sampling
// and turning rules. They give the same bytes as the vector versions and serve as their
// reference in tests and as the whole implementation in ZELTO_FORCE_SCALAR builds.
int resizeGreyRef(const Image *src, Image *dst, int firstRow, int endRow);
int resizeYuv420Ref(const Image *src, Image *dst);
int resizeYuv420RowsRef(const Image *src, Image *dst, int firstRow, int endRow);
int resizeChroma420Ref(const Image *src, Image *dst);
void rotateYuv420Ref(Image *dst, const Image *src, int angle);
void rotatePlaneQuarterRef(Image *dst, const Image *src, int angle);
void rotatePlaneHalfRef(Image *dst, const Image *src);

}  // namespace zelto
