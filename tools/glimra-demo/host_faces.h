// The face records a camera host hands to zeltoGlimraProcess, built from the landmarks of
// the faces found: per face a FaceRect around the landmarks, the roll from the eye line,
// the 103 outline points, 103 confidences and three pose values (roll, yaw, pitch).
#pragma once

#include <cstdint>
#include <vector>

#include "outline_mapping.h"
#include "zelto_glimra.h"

namespace glimra_demo {

constexpr int kPosesPerFace = 3;

struct HostFaces {
    std::vector<FaceRect> rects;
    std::vector<int32_t> rolls;
    std::vector<int32_t> points;       // (x, y) pairs, 103 per face
    std::vector<float> confidences;    // 103 per face
    std::vector<float> poses;          // roll, yaw, pitch per face

    int count() const { return static_cast<int>(rects.size()); }
    // Points this record into the face members of `param` (valid while this object lives).
    void describe(ProcParam *param);
};

// dlib gives neither per-point confidences nor yaw and pitch: every point gets the
// confidence 1 and yaw and pitch are 0. The library reads only the roll of the poses, but
// its mask warp refuses an outline whose confidence count is 0.
HostFaces hostFacesFrom(const std::vector<Landmarks68> &faces, int width, int height);

}  // namespace glimra_demo
