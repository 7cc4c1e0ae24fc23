/* Where the face of tools/glimra-demo/astronaut.png is, as a host's face detector reports it:
 * the rectangle (right and bottom inclusive), the roll in degrees and the 103 outline points.
 * The points are the library's face-template landmarks moved onto this face by the similarity
 * transform that the picture tests use (eye midpoint at (226, 101.5), scale 0.83, turn
 * 0.074 rad), rounded to whole pixels. */
#ifndef CONSUMER_PORTRAIT_FACE_H
#define CONSUMER_PORTRAIT_FACE_H

#include "zelto_glimra.h"

static const FaceRect kPortraitFace = {178, 60, 272, 180};
static const float kPortraitRoll = 4.0f;

enum { kOutlinePoints = 103 };

static const int32_t kPortraitOutline[2 * kOutlinePoints] = {
    181, 95, 182, 104, 182, 116, 182, 127, 185, 136, 189, 145, 195, 155, 201, 164,
    211, 171, 221, 173, 231, 171, 241, 167, 250, 160, 256, 152, 262, 142, 266, 132,
    268, 123, 270, 113, 272, 103, 190, 91, 195, 86, 201, 85, 207, 86, 214, 88,
    217, 92, 212, 92, 206, 90, 201, 90, 195, 90, 236, 94, 240, 90, 246, 88,
    254, 89, 259, 91, 264, 96, 258, 94, 253, 93, 247, 94, 242, 94, 197, 100,
    199, 97, 202, 96, 206, 96, 210, 97, 212, 100, 214, 104, 211, 103, 208, 104,
    204, 104, 201, 103, 199, 102, 237, 105, 239, 102, 243, 100, 246, 99, 250, 100,
    253, 101, 256, 103, 253, 105, 250, 106, 246, 107, 243, 106, 240, 105, 221, 102,
    220, 112, 218, 122, 213, 125, 215, 131, 221, 134, 226, 134, 233, 133, 236, 128,
    231, 123, 231, 113, 232, 103, 207, 141, 213, 143, 219, 142, 224, 143, 228, 143,
    233, 144, 239, 144, 234, 149, 230, 152, 223, 153, 216, 151, 211, 147, 209, 142,
    215, 145, 223, 147, 230, 146, 238, 144, 230, 146, 223, 148, 216, 145, 202, 99,
    206, 100, 209, 102, 243, 103, 246, 103, 250, 103, 227, 93, 224, 128,
};

#endif
