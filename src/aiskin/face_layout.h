// A face's geometry for the local corrections, from the host's 103 outline landmarks: its
// width, its axes (across the eyes and down toward the mouth), the features that the spot
// removal keeps out of, and what the under-eye lightening needs of each eye.
#pragma once

#include <cstdint>

#include "core/face_points.h"

namespace zelto {

struct Point2 {
    float x = 0, y = 0;
};

// An ellipse along the face's axes: centre, half extents across and down (pixels).
struct FeatureEllipse {
    Point2 centre;
    float across = 0, down = 0;
};

struct EyeShape {
    Point2 centre;      // middle of the two corners
    float width = 0;    // corner to corner
    float lidDown = 0;  // lowest point of the lower lid, measured down from the centre
    float noseDown = 0; // the nose tip, measured down from the centre
};

struct FaceLayout {
    float width = 0;   // jaw end to jaw end
    Point2 across;     // unit vector from the left eye to the right eye (as seen in the picture)
    Point2 down;       // unit vector perpendicular to it, toward the mouth
    static constexpr int kFeatures = 6;  // eyes, brows, lips, nostrils
    FeatureEllipse features[kFeatures];
    EyeShape eyes[2];
};

// The layout of a face whose landmarks are given in frame pixels, in the coordinates of a region
// whose top-left pixel is (left, top). False when the landmarks make no usable face.
bool faceLayoutOf(const FacePoints &points, int32_t left, int32_t top, FaceLayout *shape);

}  // namespace zelto
