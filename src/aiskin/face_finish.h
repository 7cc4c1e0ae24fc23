// The last step of a face, made band by band of rows: the retouched crop, the low-pass face
// (the unretouched crop scaled back up) and the detail weight are upscaled a row at a time
// and the detail is added straight into the frame. The face's pixels in the frame are the
// unretouched face until their row is written, so no copy of the face and no face-sized
// picture is kept; two threads may each run a FaceFinish over different bands.
#pragma once

#include <cstdint>
#include <vector>

#include "image/row_upscale.h"
#include "zelto_glimra.h"

namespace zelto {

struct FinishSources {
    const Image *before;  // the n x n crop before the retouch, frame orientation (4:2:0)
    const Image *after;   // the n x n retouched crop turned back (4:2:0)
    const Image *weight;  // the n x n detail weight (grey)
};

class FaceFinish {
public:
    // Room for faces up to maxWidth x maxHeight from n x n crops (n up to 256), so that no
    // later face allocates.
    void reserve(int32_t maxWidth, int32_t maxHeight);
    // Sets up the rows for a face of face->width x face->height (both even) from these
    // sources; the column tables are rebuilt only when the sizes change.
    void configure(const FinishSources &sources, Image *face);
    // Finishes face rows [firstRow, endRow), both even: luma rows and the chroma rows
    // [firstRow / 2, endRow / 2).
    void run(int32_t firstRow, int32_t endRow);

private:
    void lumaRows(int32_t y, uint8_t *weightRows);
    void chromaRow(int32_t j, const uint8_t *weightRow);

    FinishSources mSources{};
    Image *mFace = nullptr;
    RowUpscale mLowLuma, mLowChroma, mAfterLuma, mAfterChroma, mWeight;
    std::vector<uint8_t> mRows;  // two low-pass rows, two retouched rows and two weight rows
    int32_t mRowBytes = 0;
};

}  // namespace zelto
