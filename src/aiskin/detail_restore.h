// Detail restoration of one face: the weight of the unretouched detail from how much the
// retouch changed the crop, and the add-back of that detail into the face region.
#pragma once

#include <cstdint>

#include "zelto_glimra.h"

namespace zelto {

// The weight where the retouch changed nothing at a soften level: 128 (the detail exactly as
// it came) at level 0, growing to 166 (1.3 times the detail, which sharpens the features that
// the retouch leaves alone) at 30 and above.
uint8_t detailWeightTop(int32_t softenLevel);

// The weight of plain skin where the retouch kept the crop's texture, for a face faceWidth
// wide sent to the network as an n x n crop. A face wider than the crop has fine texture that
// never reaches the network; that share of the face (0 up to n, all from 1.5 n) softens with
// the level, from 128 at level 0 to 40 at 100, so that it goes the way of the texture the
// network saw. Structure earns the boost up to detailWeightTop in limitDetailWeight.
uint8_t detailWeightBase(int32_t softenLevel, int32_t faceWidth, int32_t n);

// The local texture of a crop's luma (rows stride apart) into texture (w x h, rows packed):
// the mean over a 9 x 9 window of |luma - its 3 x 3 mean|. temp holds w h bytes, scratch
// boxScratchCount(w, h) values.
void cropTexture(const Image *crop, uint8_t *texture, uint8_t *temp, int32_t *scratch);

// Weight at a soften level of the n x n crop pair of a face faceWidth wide (luma of before and
// after, each with its own stride) into weightOut (n x n, rows n apart): the raw weight (at
// most the top), capped by limitDetailWeight with the base and the local texture of both
// crops, then its box mean of radius 4. textureBefore is cropTexture of before, so that it can
// be made while the retouch runs; scratch holds 2 n^2 bytes, integral boxScratchCount(n, n)
// values (aiskin/box_means.h; at most (n + 1)^2 from n = 3 on).
void detailWeightWith(const Image *before, const Image *after, const uint8_t *textureBefore, int32_t softenLevel,
                      int32_t faceWidth, uint8_t *weightOut, uint8_t *scratch, int32_t *integral);

// The same with the texture of before made here, into scratch's third n^2 bytes.
void buildDetailWeight(const Image *before, const Image *after, int32_t softenLevel, int32_t faceWidth,
                       uint8_t *weightOut, uint8_t *scratch, int32_t *integral);

// Adds t * (unretouched - low) / 128 into out, luma and chroma, over out's W x H; low has
// both strides W and weight rows W apart; chroma row j uses the weight of luma row 2j.
void addBackDetail(const Image *unretouched, Image *out, const Image *low, const uint8_t *weight);

}  // namespace zelto
