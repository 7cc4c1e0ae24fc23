/*
 * Writes a retouched face into the frame row by row, enlarging the small before, after and weight
 * images only as each row needs them. reserve sizes the row scratch, configure binds one face, and
 * run then handles a band of its rows. The scratch belongs to the object, so threads working at
 * the same time each need their own.
 */
#include "aiskin/face_finish.h"

#include <cstddef>
#include <cstring>

#include "aiskin/detail_kernels.h"

namespace zelto {

namespace {

using Plane = RowUpscale::Plane;
constexpr int32_t kLargestCrop = 256;

uint8_t *rowOf(const Image *image, int plane, int32_t row)
{
    return image->data[plane] + static_cast<ptrdiff_t>(row) * image->stride[plane];
}

}  // namespace

void FaceFinish::reserve(int32_t maxWidth, int32_t maxHeight)
{
    // The tables and rows of an upscale grow with its destination width alone.
    const int32_t n = kLargestCrop;
    mLowLuma.configure(Plane::kLuma, n, n, maxWidth, maxHeight);
    mAfterLuma.configure(Plane::kLuma, n, n, maxWidth, maxHeight);
    mWeight.configure(Plane::kLuma, n, n, maxWidth, maxHeight);
    mLowChroma.configure(Plane::kChroma, n, n / 2, maxWidth, maxHeight / 2);
    mAfterChroma.configure(Plane::kChroma, n, n / 2, maxWidth, maxHeight / 2);
    // Four rows lie end to end: low, out, even weight and odd weight, at 0, 1920, 3840 and 5760
    // for a width of 1920. configure never resizes them, so a face must not be wider than
    // maxWidth.
    mRows.resize(4 * static_cast<size_t>(maxWidth));
    mRowBytes = maxWidth;
}

// Keeps pointers to the images, not their pixels, so they must stay valid until the last run for
// this face.
void FaceFinish::configure(const FinishSources &sources, Image *face)
{
    mSources = sources;
    mFace = face;
    const int32_t w = face->width, h = face->height;
    const Image &before = *sources.before, &after = *sources.after, &weight = *sources.weight;
    mLowLuma.configure(Plane::kLuma, before.width, before.height, w, h);
    mAfterLuma.configure(Plane::kLuma, after.width, after.height, w, h);
    mWeight.configure(Plane::kLuma, weight.width, weight.height, w, h);
    mLowChroma.configure(Plane::kChroma, before.width, before.height / 2, w, h / 2);
    mAfterChroma.configure(Plane::kChroma, after.width, after.height / 2, w, h / 2);
}

// Frame row y becomes the retouched row plus the weighted detail of the row it held.
void FaceFinish::lumaRow(int32_t y, uint8_t *weightRow)
{
    const int32_t w = mFace->width;
    uint8_t *low = mRows.data(), *out = low + mRowBytes;
    mWeight.select(mSources.weight->data[0], mSources.weight->stride[0], y);
    mWeight.writeRow(0, w, mWeight.weightOf(y), weightRow);
    mLowLuma.select(mSources.before->data[0], mSources.before->stride[0], y);
    mLowLuma.writeRow(0, w, mLowLuma.weightOf(y), low);
    mAfterLuma.select(mSources.after->data[0], mSources.after->stride[0], y);
    mAfterLuma.writeRow(0, w, mAfterLuma.weightOf(y), out);
    uint8_t *frameRow = rowOf(mFace, 0, y);
    // The frame row still holds the unretouched pixels here and supplies the detail, which is why
    // the result is built in out and copied afterwards. Running a row twice would take retouched
    // pixels for the original.
    addBackDetailRow(frameRow, low, weightRow, out, w);
    std::memcpy(frameRow, out, static_cast<size_t>(w));
}

// Chroma row j, weighted by luma row 2 j.
void FaceFinish::chromaRow(int32_t j, const uint8_t *weightRow)
{
    const int32_t w = mFace->width;
    uint8_t *low = mRows.data(), *out = low + mRowBytes;
    mLowChroma.select(mSources.before->data[1], mSources.before->stride[1], j);
    mLowChroma.writeRow(0, w, mLowChroma.weightOf(j), low);
    mAfterChroma.select(mSources.after->data[1], mSources.after->stride[1], j);
    mAfterChroma.writeRow(0, w, mAfterChroma.weightOf(j), out);
    uint8_t *frameRow = rowOf(mFace, 1, j);
    addBackDetailRow(frameRow, low, weightRow, out, w);
    std::memcpy(frameRow, out, static_cast<size_t>(w));
}

// firstRow and endRow must be even, because rows go in pairs that share a chroma row: 10 to 14
// covers luma 10 to 13 and chroma 5 and 6. Bands cut on even rows therefore never write the same
// row.
void FaceFinish::run(int32_t firstRow, int32_t endRow)
{
    uint8_t *evenWeight = mRows.data() + 2 * static_cast<size_t>(mRowBytes);
    uint8_t *oddWeight = evenWeight + mRowBytes;
    for (int32_t y = firstRow; y < endRow; y += 2) {
        lumaRow(y, evenWeight);
        lumaRow(y + 1, oddWeight);
        // Reads the weights that lumaRow(y) left behind; the odd row has its own buffer so that it
        // does not overwrite them.
        chromaRow(y / 2, evenWeight);
    }
}

}  // namespace zelto
