// Faces of a picture with dlib: its frontal face detector, then its 68-point shape
// predictor on every face found, largest face first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "outline_mapping.h"

namespace glimra_demo {

// Debian's libdlib-data puts the 68-point landmark model here.
constexpr const char *kDefaultLandmarkModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

// The faces kept of the detector's boxes: the largest first, at most `maxFaces`, without a
// box that lies more than half inside a larger one (the same face found twice).
std::vector<cv::Rect> chooseFaces(std::vector<cv::Rect> boxes, int maxFaces);

class FaceFinder {
public:
    FaceFinder();
    ~FaceFinder();
    FaceFinder(const FaceFinder &) = delete;
    FaceFinder &operator=(const FaceFinder &) = delete;

    // Loads the landmark model; on failure returns false with the reason in `error`.
    bool load(const std::string &modelPath, std::string *error);

    // The landmarks of at most `maxFaces` faces of a BGR picture, the largest face first.
    // `upsample` doubles the picture that many times before detection, to find small faces;
    // only detections whose score is above `minScore` count (0 is the detector's own
    // threshold; a higher value drops doubtful faces). The faces are chosen by chooseFaces.
    std::vector<Landmarks68> find(const cv::Mat &bgr, int upsample, int maxFaces, double minScore = 0) const;

    // The detector's boxes on a grey picture, scored above `minScore`, in its pixels.
    std::vector<cv::Rect> detect(const cv::Mat &grey, double minScore) const;
    // The 68 landmarks of the face inside `box` of a grey picture, in its pixels.
    Landmarks68 fit(const cv::Mat &grey, const cv::Rect2f &box) const;

private:
    struct Models;
    std::unique_ptr<Models> models_;
};

}  // namespace glimra_demo
