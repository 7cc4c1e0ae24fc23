// Where the make-up goes on one face, from its 103 outline points in frame pixels: the two lip
// contours and their feather, and an ellipse on each cheekbone. Everything follows the points,
// so a turned or tilted face gets its make-up turned and tilted alike.
#pragma once

#include <cstdint>

#include "makeup/soft_polygon.h"

namespace zelto {

constexpr int32_t kOutlinePoints = 103;
// The widest feather box radius: lips more than about 650 pixels high get a relatively
// narrower feather.
constexpr int32_t kMaxFeatherRadius = 32;

// Frame rows [top, bottom) and columns [left, right), all even, inside the frame; empty when
// bottom <= top or right <= left.
struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// An ellipse: centre, unit vector of its long axis, semi-axes, all in frame pixels.
struct Ellipse {
    float cx = 0, cy = 0, ux = 1, uy = 0, a = 1, b = 1;
};

struct FacePlan {
    Polygon outerLip;   // points 75 to 86
    Polygon innerLip;   // points 87 to 94: the mouth opening
    int32_t radius = 1; // feather box radius: the edge ramps over 2r + 1, about a tenth of the lip height
    Box lips;           // every pixel the lip colour may change
    Box mouth;          // every pixel the teeth whitening may change
    Ellipse cheeks[2];
    Box cheekBoxes[2];
};

// Plans one face in a width x height frame (both even); false when the points give no lips
// (a degenerate or non-finite outline).
bool planFace(const int32_t *points, int32_t width, int32_t height, FacePlan *plan);

// The frame columns [first, end) of row `row` that hold every pixel centre inside the
// ellipse (a column or so more on each side); first >= end when there is none.
void ellipseRowSpan(const Ellipse &e, int32_t row, int32_t *first, int32_t *end);

// The blush mask over row[0, n), frame row `row`, columns x0...: 255 (1 - q)^2 inside the
// ellipse, q its squared elliptic radius at the pixel centre, rounded; 0 outside.
void ellipseMaskRow(const Ellipse &e, int32_t row, int32_t x0, int32_t n, uint8_t *out);

}  // namespace zelto
