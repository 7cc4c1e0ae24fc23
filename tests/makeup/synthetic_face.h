// A painted face of known landmarks for the make-up tests: skin with a fine noise, lips with
// fine vertical lines, an open mouth with gums at the top, teeth in the middle and the tongue
// at the bottom. The face is the outline template with its mouth opened, scaled, turned by
// any angle and placed anywhere (also partly outside the frame).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zelto_glimra.h"

namespace zelto::test {

constexpr int32_t kFacePoints = 103;

enum class FacePart { kSkin, kLips, kTeeth, kGums };

// The colours of the parts, as (Y, U, V).
struct PartColour {
    int32_t y, u, v;
};
constexpr PartColour kSkinColour{150, 116, 148};
constexpr PartColour kLipColour{112, 118, 168};
constexpr PartColour kTeethColour{200, 121, 134};
constexpr PartColour kGumColour{135, 118, 172};

struct FacePose {
    float cx, cy;   // where the template's mouth centre lands, frame pixels
    float scale;    // frame pixels per template pixel
    float degrees;  // turn of the face in the picture, clockwise on screen
};

struct FloatPoint {
    float x, y;
};

class SyntheticFace {
public:
    explicit SyntheticFace(FacePose pose);
    // The 103 landmarks, rounded to frame pixels, as the host passes them.
    const std::array<int32_t, 2 * kFacePoints> &points() const { return mPoints; }
    // The part under the frame point (x, y).
    FacePart partAt(float x, float y) const;
    bool insideOuterLip(float x, float y) const;
    bool insideMouth(float x, float y) const;
    // Frame-pixel distance from (x, y) to the outer lip contour, to the mouth opening's contour.
    float distanceToOuterLip(float x, float y) const;
    float distanceToMouth(float x, float y) const;
    // The outer lips' height in frame pixels.
    float lipHeight() const { return mLipHeight * mPose.scale; }
    // The landmark i in frame pixels, not rounded.
    FloatPoint landmark(int32_t i) const { return toFrame(mTemplate[i]); }
    // Inside the convex hull of all landmarks / inside an eye's contour.
    bool insideFace(float x, float y) const;
    bool insideEye(float x, float y) const;
    const FacePose &pose() const { return mPose; }
    // Frame point to template pixels (x grows toward the face's right as seen, y downward).
    FloatPoint toTemplate(float x, float y) const;

private:
    FloatPoint toFrame(FloatPoint t) const;

    FacePose mPose;
    std::array<FloatPoint, kFacePoints> mTemplate;
    std::array<int32_t, 2 * kFacePoints> mPoints;
    std::vector<FloatPoint> mHull;
    float mLipHeight = 0;
};

// Paints the faces, the first over the background skin, later faces over earlier ones, into
// an NV21 or NV12 frame. Luma carries a noise of +-6 everywhere (fixed by seed) and fine lines
// of +-10 on the lips; chroma is the part's colour at each 2 x 2 block's centre.
void paintFaces(Image &frame, const std::vector<SyntheticFace> &faces, uint32_t seed);

// The host records for the faces: rectangles, rolls, outlines (103 points), poses.
struct HostFaces {
    std::vector<FaceRect> rects;
    std::vector<int32_t> rolls;
    std::vector<int32_t> points;
    std::vector<float> confidences;
    std::vector<float> poses;
    FaceOutline outline() ;
    FaceInfo info();
};
HostFaces hostFaces(const std::vector<SyntheticFace> &faces);

// Chroma of a frame's pixel block (x, y any pixel of it) as (U, V), whatever the order.
void chromaAt(const Image &frame, int32_t x, int32_t y, int32_t *u, int32_t *v);
// HSV hue in degrees of a (Y, U, V) colour, through the BT.601 full-range conversion.
float hueOf(float y, float u, float v);
float hueOfRgb(int32_t rgb);

}  // namespace zelto::test
