// From dlib's 68 face landmarks to the library's 103-point face outline.
//
// dlib's 68 points (the iBUG 300-W markup, "left" and "right" as seen in the picture):
//   0-16 jaw from the left ear round the chin (8) to the right ear; 17-21 left brow and
//   22-26 right brow, each from left to right along its upper edge; 27-30 nose bridge down
//   to the tip; 31-35 lower edge of the nose from left to right (33 below the tip);
//   36-41 left eye and 42-47 right eye, each from its left corner along the upper lid to the
//   right corner and back along the lower lid; 48-59 outer lip contour (48 left corner,
//   51 top middle, 54 right corner, 57 bottom middle); 60-67 inner lip contour (60 left
//   corner, 62 upper middle, 64 right corner, 66 lower middle).
//
// The library's 103 points, where its face-mask template puts them, and how each is made:
//   0-18    jaw contour from the left ear round the chin to the right ear: dlib 0-8 resampled
//           to 10 points evenly along the jaw line (0-9) and dlib 8-16 likewise (9-18), so
//           point 9 is dlib's chin point 8 and the ends are dlib's 0 and 16.
//   19-28   left brow: 19-24 the upper arc from its left end to its right end (dlib 17-21
//           resampled to 6 points), 25-28 the lower arc back from right to left (the upper
//           arc at 80 %, 60 %, 40 % and 20 % of its length, moved down by 0.12 of the
//           distance between the eye centres, the brow's thickness).
//   29-38   right brow the same way: 29-34 upper arc left to right (dlib 22-26), 35-38
//           lower arc back from right to left.
//   39-50   left eye: 39 its left corner (dlib 36), 40-44 the upper lid (dlib 36-39 at 1/6
//           to 5/6 of its length), 45 the right corner (dlib 39), 46-50 the lower lid back
//           from right to left (dlib 39, 40, 41, 36 at 1/6 to 5/6).
//   51-62   right eye the same way from dlib 42-47: 51 left corner, 52-56 upper lid,
//           57 right corner, 58-62 lower lid.
//   63-74   nose contour: 63-65 down the left side of the bridge, 66 the left wing,
//           67-70 the lower edge from left to right, 71 the right wing, 72-74 up the right
//           side. The bridge points are dlib's bridge (27-30) at 0, 40 % and 80 % of its
//           length moved sideways along the eye line by 0.13, 0.13 and 0.16 of the eye
//           distance; 67 and 70 are the feet of the wings, dlib 31 and 35; the wings 66 and
//           71 lie 0.06 of the eye distance outwards and 0.14 upwards from them; 68 and 69
//           lie halfway between dlib 33 (below the tip) and its neighbours 32 and 34.
//   75-94   lips: dlib 48-67 in their order (75 left corner, 76-80 upper outer edge,
//           81 right corner, 82-86 lower outer edge back, 87 left inner corner, 88-90 upper
//           inner edge, 91 right inner corner, 92-94 lower inner edge back).
//   95-100  inside the eyes, halfway between the lids: 95-97 between 41-49, 42-48, 43-47
//           (left eye), 98-100 between 53-61, 54-60, 55-59 (right eye).
//   101     between the brows: halfway between the inner brow ends 24 and 29.
//   102     the nose tip: dlib 30.
// The library's mask warp finds the eye centre from points 39, 45, 51 and 57 (the four eye
// corners) and the mouth centre from 78, 84, 89 and 93 (the middles of the four lip edges).
#pragma once

#include <array>

#include <opencv2/core/types.hpp>

#include "zelto_glimra.h"

namespace glimra_demo {

constexpr int kDlibPoints = 68;
constexpr int kOutlinePoints = 103;

using Landmarks68 = std::array<cv::Point2f, kDlibPoints>;
using Outline103 = std::array<cv::Point2f, kOutlinePoints>;

// The 103 outline points of one face, in the same picture coordinates as the landmarks.
Outline103 outlineFromLandmarks(const Landmarks68 &landmarks);

// Centres of the two eyes (mean of each eye's six points).
cv::Point2f leftEyeCentre(const Landmarks68 &landmarks);
cv::Point2f rightEyeCentre(const Landmarks68 &landmarks);

// Roll of the face in degrees from its eye line: 0 upright, positive when the face is turned
// counter-clockwise on the screen. The library turns a face with roll 90 a quarter turn
// clockwise to bring it upright.
float rollDegrees(const Landmarks68 &landmarks);

// The rectangle around the 68 landmarks (right and bottom inclusive), inside a picture of
// width x height.
FaceRect faceRectFromLandmarks(const Landmarks68 &landmarks, int width, int height);

}  // namespace glimra_demo
