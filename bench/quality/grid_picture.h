// The grid picture of a portrait: one row per soften level (the input on top), one column
// per retouch (ours, guided, bilateral); each cell a zoom on one eye and one cheek, enlarged
// with nearest-neighbour so that the texture stays visible pixel by pixel.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "face_geometry.h"

namespace quality {

constexpr int kGridColumns = 3;

class GridPicture {
public:
    explicit GridPicture(const FaceGeometry &geometry);

    // A row labelled `label`; a column whose frame is empty reads "no match".
    void addRow(const std::string &label, const cv::Mat (&bgrFrames)[kGridColumns]);

    cv::Mat picture() const;

private:
    cv::Mat cell(const cv::Mat &bgr) const;

    cv::Rect eye_, cheek_;
    int zoom_;
    std::vector<std::string> labels_;
    std::vector<cv::Mat> cells_;  // kGridColumns per row
};

}  // namespace quality
