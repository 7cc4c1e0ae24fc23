// Where the measures look on a face, placed from dlib's 68 landmarks: texture patches on the
// cheeks and forehead, edge boxes around the eyes (with the lashes), brows and lips, the
// face skin (the oval of the jaw and forehead minus eyes, brows and lips) hard and feathered,
// the enlarged face box outside which nothing should change, the band along the face's outline
// and hairline where a rim would show, and the crops of the zoom.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "outline_mapping.h"

namespace quality {

struct FaceGeometry {
    float eyeDistance = 0;           // between the eye centres, the unit of every size below
    float faceWidth = 0;             // between the jaw's ends (landmarks 0 and 16)
    std::vector<cv::Rect> patches;   // texture: two cheeks and the forehead
    std::vector<cv::Rect> edgeBoxes; // two eyes, two brows, the lips
    cv::Mat skin;                    // CV_8U 0 / 255, the face skin
    cv::Mat patchMask;               // CV_8U, the patches inside the skin
    cv::Mat feather;                 // CV_32F 0..1, the skin with soft edges
    cv::Rect faceBox;                // the landmarks' box grown by half its size on each side
    cv::Mat outside;                 // CV_8U 255 outside the face box (and other faces' boxes)
    cv::Mat rimBand;                 // CV_8U 255 within 8 px of the skin oval's outline
    cv::Rect eyeZoom, cheekZoom;     // what the grid picture enlarges
};

FaceGeometry faceGeometry(const glimra_demo::Landmarks68 &landmarks, cv::Size picture);

// Takes the face box of another face in the same picture out of g's outside.
void excludeFace(FaceGeometry *g, const FaceGeometry &other);

// The patches, edge boxes and skin outline drawn on the picture, to check the placement:
// the enlarged face box, magnified.
cv::Mat drawGeometry(const cv::Mat &bgr, const FaceGeometry &geometry);

}  // namespace quality
