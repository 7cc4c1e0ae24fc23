// The backward displacement field of one face: for every output pixel p, the picture is read
// at B(p), where B is the composition of a few local warps placed on the face's landmarks.
// Each local warp is the identity outside its disc and C1 across the disc's edge:
//   translation: q - t w(q),      w = (1 - |q - c|^2 / r^2)^2 inside the disc
//   magnifier:   c + (q - c)(1 - a w(q))
// A translation with |t| <= 0.35 r keeps its Jacobian determinant above 0.46, a magnifier with
// a <= 0.2 above 0.64, and a composition of fold-free maps is fold-free.
#pragma once

#include <array>
#include <cstdint>

namespace zelto {

constexpr int32_t kShapeLandmarks = 103;
constexpr int32_t kShapeMaxWarps = 12;

// The four controls, each already clamped: slim, eye and nose 0 to 100, chin -100 to 100.
struct ShapeLevels {
    int32_t faceSlim = 0;
    int32_t eyeEnlarge = 0;
    int32_t noseSlim = 0;
    int32_t chin = 0;
    bool any() const { return (faceSlim | eyeEnlarge | noseSlim | chin) != 0; }
};

struct LocalWarp {
    float cx = 0, cy = 0;  // disc centre
    float r = 0;           // disc radius
    float tx = 0, ty = 0;  // translation (forward motion of the centre's content)
    float a = 0;           // magnifier strength: 1 / (1 - a) in the middle
    bool magnifier = false;
};

struct FaceWarps {
    std::array<LocalWarp, kShapeMaxWarps> warps{};
    int32_t count = 0;
    // Bounds of the union of the discs, in frame pixels.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Places the local warps of the levels on one face's 103 (x, y) landmarks. False when the
// points cannot describe a face (degenerate eyes, mouth or jaw, or far outside the frame).
bool buildFaceWarps(const int32_t *points, const ShapeLevels &levels, int32_t frameWidth, int32_t frameHeight,
                    FaceWarps *out);

// B(x, y): where the output pixel (x, y) reads the input.
void backwardMap(const FaceWarps &warps, float x, float y, float *sx, float *sy);

// B along a row of nodes (x0 + i step, y), i < count, into sx[i], sy[i]: the values of
// backwardMap, with each warp tried only on the nodes it can reach, given how far the warps
// before it can move a point.
void backwardMapRow(const FaceWarps &warps, float x0, float step, int32_t count, float y, float *sx, float *sy);

}  // namespace zelto
