// The face mask cut to one face crop: every crop pixel samples the 1/8-scale mask at the place
// it covers on the frame.
#pragma once

#include <cstdint>

#include "zelto_glimra.h"

namespace zelto {

// Mask positions of the crop's pixels along one axis: pixel i lies at start + i * step.
struct CropAxis {
    float start;
    float step;
};

// out pixel (i, j) = the mask bilinear at (x.start + i x.step, y.start + j y.step), 8-bit
// weights, rounded; positions beyond the mask's border take the border.
void sampleMaskCrop(const Image &mask, CropAxis x, CropAxis y, Image *out);

}  // namespace zelto
