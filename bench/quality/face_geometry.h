// Where the measures look on a face, placed from dlib's 68 landmarks: texture patches on the
// cheeks and forehead, edge boxes around the eyes (with the lashes), brows and lips, the
// face skin (the oval of the jaw and forehead minus eyes, brows and lips) hard and feathered,
// the enlarged face box outside which nothing should change, and the crops of the zoom.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "outline_mapping.h"

namespace quality {

struct FaceGeometry {
    float eyeDistance = 0;           // between the eye centres, the unit of every size below
    std::vector<cv::Rect> patches;   // texture: two cheeks and the forehead
    std::vector<cv::Rect> edgeBoxes; // two eyes, two brows, the lips
    cv::Mat skin;                    // CV_8U 0 / 255, the face skin
    cv::Mat patchMask;               // CV_8U, the patches inside the skin
    cv::Mat feather;                 // CV_32F 0..1, the skin with soft edges
    cv::Rect faceBox;                // the landmarks' box grown by half its size on each side
    cv::Rect eyeZoom, cheekZoom;     // what the grid picture enlarges
};

FaceGeometry faceGeometry(const glimra_demo::Landmarks68 &landmarks, cv::Size picture);

// The patches, edge boxes and skin outline drawn on the picture, to check the placement:
// the enlarged face box, magnified.
cv::Mat drawGeometry(const cv::Mat &bgr, const FaceGeometry &geometry);

}  // namespace quality
