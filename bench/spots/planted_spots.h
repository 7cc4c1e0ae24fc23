// Spots planted on a portrait's face skin: soft dark discs with a slight red cast, and what
// the library leaves of each.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "face_geometry.h"
#include "yuv_frame.h"

namespace spots {

struct Spot {
    cv::Point2f centre;
    float radius;
    int depth;  // luma levels at the centre
};

// `count` spots of radius faceWidth / 300 to faceWidth / 50 and depth 10 to 40 at random places
// of the face skin where the luma is plain, each disc (and half its radius around it) on skin
// and apart from the others; fewer when the skin has no room. Fixed seed.
std::vector<Spot> placeSpots(const quality::FaceGeometry &geometry, const cv::Mat &luma, float faceWidth, int count,
                             unsigned seed);

// Darkens the luma by depth x w and raises V by depth x w / 5 (a red cast), w 1 inside
// 0.7 radius falling smoothly to 0 at 1.3 radius.
void plant(const std::vector<Spot> &spots, glimra_demo::YuvFrame *frame);

struct SpotResult {
    double planted = 0;   // mean depth over the spot in the input, weighted by its profile
    double left = 0;      // the same of (clean output - spotted output)
    double share() const { return planted > 0 ? left / planted : 0; }
};

// What is left of each spot: the library's output on the spotted portrait against its output
// on the clean one.
std::vector<SpotResult> spotsLeft(const std::vector<Spot> &spots, const cv::Mat &cleanIn, const cv::Mat &spottedIn,
                                  const cv::Mat &cleanOut, const cv::Mat &spottedOut);

// Pixels of the face skin farther than twice its radius from every spot's centre.
cv::Mat awayFromSpots(const std::vector<Spot> &spots, const quality::FaceGeometry &geometry);

}  // namespace spots
