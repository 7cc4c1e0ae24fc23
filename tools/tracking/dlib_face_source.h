// FaceSource on dlib's detector and 68-point shape predictor (through the demo's FaceFinder).
// The detector runs on a copy of the picture shrunk to at most `detectWidth` pixels wide,
// which keeps its cost at a 640-pixel picture's for larger frames; the landmarks are
// fitted at full size.
#pragma once

#include "face_finder.h"
#include "face_tracker.h"

namespace glimra_tracking {

class DlibFaceSource : public FaceSource {
public:
    DlibFaceSource(const glimra_demo::FaceFinder &finder, int detectWidth, double minScore)
        : finder_(finder), detectWidth_(detectWidth), minScore_(minScore) {}

    std::vector<cv::Rect2f> detect(const cv::Mat &grey) override;
    Landmarks68 fit(const cv::Mat &grey, const cv::Rect2f &box) override;

private:
    const glimra_demo::FaceFinder &finder_;
    int detectWidth_;
    double minScore_;
    cv::Mat small_;
};

}  // namespace glimra_tracking
