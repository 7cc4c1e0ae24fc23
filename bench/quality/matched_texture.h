// A classical filter at the texture we keep: the strength searched until its texture kept
// on the face equals ours, then its measures there.
#pragma once

#include "classical_filters.h"
#include "face_geometry.h"
#include "quality_table.h"
#include "yuv_frame.h"

namespace quality {

// Searches the strength (bisection on its logarithm, 0.25 to 1024 levels) at which the
// retouch keeps `targetTexture` of the face's texture; the result counts as matched when
// the texture found is within 0.01 of the target. `out` holds the frame at that strength.
MatchedFilter matchTexture(const ClassicalRetouch &retouch, const glimra_demo::YuvFrame &in, const FaceGeometry &geometry,
                           double targetTexture, glimra_demo::YuvFrame *out);

}  // namespace quality
