/*
 * Blends a retouched crop into the full-size face, two luma rows and one chroma row per step.
 * Setup goes in order: reserve sizes the scratch rows, configure binds the sources and the face,
 * and run then walks a band. Within a step the luma pass must come first, because it produces the
 * weight rows that the chroma pass reads, and both passes share the same scratch for their
 * low-pass and retouched rows.
 */
#include "aiskin/face_finish.h"

#include <cstddef>
#include <cstring>

#include "aiskin/detail_kernels.h"
#include "aiskin/face_rows.h"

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
    // Chroma keeps the full byte width, since its two bytes per pair are interleaved, and halves
    // only the rows: a 256 x 256 crop has 256 bytes by 128 rows.
    mLowChroma.configure(Plane::kChroma, n, n / 2, maxWidth, maxHeight / 2);
    mAfterChroma.configure(Plane::kChroma, n, n / 2, maxWidth, maxHeight / 2);
    mRows.resize(6 * static_cast<size_t>(maxWidth));
    // This is the spacing of the scratch rows whatever the face's width, so a face wider than
    // maxWidth would run one row into the next.
    mRowBytes = maxWidth;
}

void FaceFinish::configure(const FinishSources &sources, Image *face)
{
    // Only pointers are kept, so the three source images and the face must outlive the run calls.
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

// Frame rows y and y + 1 become the retouched rows plus the weighted detail of the rows
// they held; the three upscales make both rows at once.
void FaceFinish::lumaRows(int32_t y, uint8_t *weightRows)
{
    const int32_t w = mFace->width;
    const size_t row = static_cast<size_t>(mRowBytes);
    uint8_t *low = mRows.data(), *out = low + 2 * row;
    const FinishSources &s = mSources;
    upscaleRowPair(mWeight, s.weight->data[0], s.weight->stride[0], y, w, weightRows, weightRows + row);
    upscaleRowPair(mLowLuma, s.before->data[0], s.before->stride[0], y, w, low, low + row);
    upscaleRowPair(mAfterLuma, s.after->data[0], s.after->stride[0], y, w, out, out + row);
    for (int32_t k = 0; k < 2; ++k) {
        uint8_t *frameRow = rowOf(mFace, 0, y + k);
        uint8_t *retouched = out + k * row;
        addBackDetailRow(frameRow, low + k * row, weightRows + k * row, retouched, w);
        // The detail is taken from the frame row before this copy replaces it, so a row finished
        // twice would treat its retouched pixels as the original.
        std::memcpy(frameRow, retouched, static_cast<size_t>(w));
    }
}

// Chroma row j, weighted by luma row 2 j.
void FaceFinish::chromaRow(int32_t j, const uint8_t *weightRow)
{
    const int32_t w = mFace->width;
    uint8_t *low = mRows.data(), *out = low + 2 * static_cast<size_t>(mRowBytes);
    mLowChroma.select(mSources.before->data[1], mSources.before->stride[1], j);
    mLowChroma.writeRow(0, w, mLowChroma.weightOf(j), low);
    mAfterChroma.select(mSources.after->data[1], mSources.after->stride[1], j);
    mAfterChroma.writeRow(0, w, mAfterChroma.weightOf(j), out);
    uint8_t *frameRow = rowOf(mFace, 1, j);
    addBackDetailRow(frameRow, low, weightRow, out, w);
    std::memcpy(frameRow, out, static_cast<size_t>(w));
}

void FaceFinish::run(int32_t firstRow, int32_t endRow)
{
    uint8_t *weightRows = mRows.data() + 4 * static_cast<size_t>(mRowBytes);
    // Rows 10 to 14 give luma pairs 10-11 and 12-13 with chroma rows 5 and 6.
    for (int32_t y = firstRow; y < endRow; y += 2) {
        lumaRows(y, weightRows);
        chromaRow(y / 2, weightRows);
    }
}

}  // namespace zelto
