// Temporal noise: a still portrait with fresh sensor-like noise in every frame (Gaussian on
// the luma, seeded, the same frames for every retouch), one handle kept across the frames;
// per pixel the deviation of the luma over time, averaged on the face skin, output / input;
// and the swing of the skin's mean luma over the frames, output / input.
#pragma once

#include "classical_filters.h"
#include "face_geometry.h"
#include "portraits.h"
#include "quality_table.h"

namespace quality {

constexpr int kNoiseFrames = 60;
constexpr double kNoiseSigma = 3.5;

// Ours at `level`, and each classical filter at the given strength (none when its strength
// is 0: no strength matched our texture).
NoiseRow temporalNoise(const Portrait &portrait, const FaceGeometry &geometry, int level, double guidedStrength,
                       double bilateralStrength);

}  // namespace quality
